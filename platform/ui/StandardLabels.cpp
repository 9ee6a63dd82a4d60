/*
 * Picks one row of a fixed table of translations and hands out single texts from it as strings.
 * Each public function calls UserWords, which matches the user's preferred languages against the
 * table's language names, and then copies one field of the row it gets. Nothing is cached here, so
 * the match runs again on every call and no call order is needed. PresentOnTerminal takes its kind
 * word and its prompt from here.
 */
#include "ui/StandardLabels.h"

#include "corefoundation/Localizations.h"

#include <vector>

namespace {

// The rows of kWords fill these fields by position, and nearly all are plain strings, so a swapped
// pair would still compile and show the wrong text.
struct Words {
    char const* language;
    char const* ok;
    char const* cancel;
    char const* kinds[4]; // stop, note, caution, plain
    // The [1] in both prompts is the default: PresentOnTerminal takes an empty line as answer 1.
    char const* chooseOne;
    char const* chooseTwo;
};

// The languages the deliverables' texts come in; the button labels are the ones their desktops
// use.
Words const kWords[] = {
    {"en", "OK", "Cancel", {"stop", "note", "caution", "alert"}, "Press Return to continue [1]: ",
     "Choose 1 or 2 [1]: "},
    {"ar", "موافق", "إلغاء", {"توقف", "ملاحظة", "تنبيه", "إنذار"}, "اضغط Enter للمتابعة [1]: ", "اختر 1 أو 2 [1]: "},
    {"de", "OK", "Abbrechen", {"Stopp", "Hinweis", "Vorsicht", "Meldung"},
     "Eingabetaste drücken, um fortzufahren [1]: ", "1 oder 2 wählen [1]: "},
    {"es", "Aceptar", "Cancelar", {"alto", "aviso", "precaución", "alerta"}, "Pulse Intro para continuar [1]: ",
     "Elija 1 o 2 [1]: "},
    {"fr", "Valider", "Annuler", {"arrêt", "note", "attention", "alerte"},
     "Appuyez sur Entrée pour continuer [1]\u00a0: ", "Choisissez 1 ou 2 [1]\u00a0: "},
    {"he", "אישור", "ביטול", {"עצירה", "הערה", "זהירות", "התראה"}, "יש ללחוץ Enter כדי להמשיך [1]: ",
     "יש לבחור 1 או 2 [1]: "},
    {"it", "OK", "Annulla", {"stop", "nota", "attenzione", "avviso"}, "Premere Invio per continuare [1]: ",
     "Scegliere 1 o 2 [1]: "},
    {"ja", "OK", "キャンセル", {"停止", "情報", "注意", "警告"}, "続けるには Enter キーを押してください [1]: ",
     "1 か 2 を選択 [1]: "},
    {"ko", "확인", "취소", {"중지", "알림", "주의", "경고"}, "계속하려면 Enter 키를 누르십시오 [1]: ",
     "1 또는 2 선택 [1]: "},
    {"nl", "OK", "Annuleren", {"stop", "opmerking", "let op", "melding"}, "Druk op Enter om verder te gaan [1]: ",
     "Kies 1 of 2 [1]: "},
    {"pl", "OK", "Anuluj", {"stop", "uwaga", "ostrzeżenie", "komunikat"}, "Naciśnij Enter, aby kontynuować [1]: ",
     "Wybierz 1 lub 2 [1]: "},
    {"pt_BR", "OK", "Cancelar", {"parar", "nota", "cuidado", "alerta"}, "Pressione Enter para continuar [1]: ",
     "Escolha 1 ou 2 [1]: "},
    {"ru", "OK", "Отмена", {"стоп", "примечание", "внимание", "сообщение"},
     "Нажмите Enter, чтобы продолжить [1]: ", "Выберите 1 или 2 [1]: "},
    {"sv", "OK", "Avbryt", {"stopp", "obs", "varning", "meddelande"}, "Tryck på Retur för att fortsätta [1]: ",
     "Välj 1 eller 2 [1]: "},
    {"tr", "Tamam", "İptal", {"dur", "not", "dikkat", "uyarı"}, "Devam etmek için Enter’a basın [1]: ",
     "1 ya da 2 seçin [1]: "},
    {"uk", "Гаразд", "Скасувати", {"стоп", "примітка", "увага", "повідомлення"},
     "Натисніть Enter, щоб продовжити [1]: ", "Виберіть 1 або 2 [1]: "},
    {"zh_CN", "确定", "取消", {"停止", "提示", "注意", "警告"}, "按回车键继续 [1]：", "选择 1 或 2 [1]："},
    {"zh_TW", "確定", "取消", {"停止", "提示", "注意", "警告"}, "按 Enter 鍵繼續 [1]：", "選擇 1 或 2 [1]："},
};

// The reference points into the static table, so it stays valid after the call.
Words const& UserWords()
{
    std::vector<std::string> available;
    for (Words const& words : kWords)
        available.push_back(words.language);
    std::vector<std::string> const matched =
        platform::cf::MatchLocalizations(platform::cf::PreferredLanguageNames(), available);
    // Only the first match counts, and it must be spelled exactly like a row's language, as in
    // "pt_BR"; the empty test guards front().
    for (Words const& words : kWords)
        if (!matched.empty() && matched.front() == words.language)
            return words;
    // The fallback is the first row, so English has to stay first.
    return kWords[0];
}

} // namespace

namespace platform::ui {

std::string StandardOKLabel()
{
    return UserWords().ok;
}

std::string StandardCancelLabel()
{
    return UserWords().cancel;
}

std::string TerminalAlertKind(int kind)
{
    // A kind outside 0 to 3 would index past the array, so it reads as 1: both -1 and 7 give
    // "note".
    return UserWords().kinds[kind >= 0 && kind <= 3 ? kind : 1];
}

std::string TerminalAlertPrompt(bool hasCancel)
{
    Words const& words = UserWords();
    // The prompt offers 2 only with a cancel button, matching PresentOnTerminal, which otherwise
    // asks again on "2".
    return hasCancel ? words.chooseTwo : words.chooseOne;
}

} // namespace platform::ui
