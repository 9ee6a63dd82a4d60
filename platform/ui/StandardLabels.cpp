#include "ui/StandardLabels.h"

#include "corefoundation/Localizations.h"

#include <algorithm>
#include <vector>

namespace {

struct Labels {
    char const* language;
    char const* ok;
    char const* cancel;
};

// The languages the deliverables' texts come in; the words are the ones their desktops use.
Labels const kLabels[] = {
    {"en", "OK", "Cancel"},          {"ar", "موافق", "إلغاء"},           {"de", "OK", "Abbrechen"},
    {"es", "Aceptar", "Cancelar"},   {"fr", "Valider", "Annuler"},      {"he", "אישור", "ביטול"},
    {"it", "OK", "Annulla"},         {"ja", "OK", "キャンセル"},         {"ko", "확인", "취소"},
    {"nl", "OK", "Annuleren"},       {"pl", "OK", "Anuluj"},            {"pt_BR", "OK", "Cancelar"},
    {"ru", "OK", "Отмена"},          {"sv", "OK", "Avbryt"},            {"tr", "Tamam", "İptal"},
    {"uk", "Гаразд", "Скасувати"},   {"zh_CN", "确定", "取消"},          {"zh_TW", "確定", "取消"},
};

Labels const& UserLabels()
{
    std::vector<std::string> available;
    for (Labels const& labels : kLabels)
        available.push_back(labels.language);
    std::vector<std::string> const matched =
        platform::cf::MatchLocalizations(platform::cf::PreferredLanguageNames(), available);
    for (Labels const& labels : kLabels)
        if (!matched.empty() && matched.front() == labels.language)
            return labels;
    return kLabels[0];
}

} // namespace

namespace platform::ui {

std::string StandardOKLabel()
{
    return UserLabels().ok;
}

std::string StandardCancelLabel()
{
    return UserLabels().cancel;
}

} // namespace platform::ui
