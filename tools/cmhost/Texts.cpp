#include "tools/cmhost/Texts.h"

#include "tools/cmhost/EmbeddedFiles.h"
#include "tools/cmhost/OutputText.h"
#include "tools/cmhost/OwnPath.h"

#include "framework/resources/UResources.h"
#include "framework/resources/XResourceParser.h"

#include "carbon/CFBundle.h"
#include "carbon/CFURL.h"

#include <utility>

namespace {

// Where the texts bundle lies, relative to the folder that holds cmhost (set by the build from
// the install folders, the same in the build tree).
constexpr char kTextsBundleFromBin[] = CMHOST_TEXTS_BUNDLE;

// Registers the texts bundle, so that the framework finds it by cmhost's identifier; it stays
// for the life of the process.
void OpenTextsBundle()
{
    std::string const folder = CmhostFolder();
    if (folder.empty())
        return;
    std::string const path = folder + "/" + kTextsBundleFromBin;
    CFURLRef const url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<UInt8 const*>(path.data()), CFIndex(path.size()), true);
    if (url == nullptr)
        return;
    CFBundleCreate(nullptr, url);
    CFRelease(url);
}

void LoadTexts()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    try {
        if (EmbeddedFile const* english = FindEmbeddedFile("cmhost_strings.xml")) {
            XResourceParser parser;
            parser.ParseText(sResourceData, reinterpret_cast<unsigned char const*>(english->text),
                             long(english->size));
        }
        OpenTextsBundle();
        UResources::LoadResources();
    } catch (...) {
        // Out of memory: whatever was loaded stands, a key without text reads as the key.
    }
}

} // namespace

std::string Text(char const* key)
{
    LoadTexts();
    CString const text = UResources::GetString(CString(key));
    if (text.GetLength() == 0)
        return std::string();
    return std::string(reinterpret_cast<char const*>(text.GetText()), size_t(text.GetLength()));
}

std::string Text(char const* key, std::string const& value)
{
    std::string text = Text(key);
    size_t const at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

std::string ExtensionTextsJSON()
{
    std::pair<char const*, char const*> const texts[] = {
        {"more", "cmhost_more"}, {"reading", "cmhost_reading"}, {"divider", "cmhost_divider"}};
    std::string json = "{";
    for (auto const& [name, key] : texts) {
        if (json.size() > 1)
            json += ", ";
        AppendJSONString(name, json);
        json += ": ";
        AppendJSONString(Text(key), json);
    }
    return json + "}\n";
}
