// The program's dialog templates.
#include "DialogTemplate.h"

#include "3derr.h"

#include <mutex>
#include <strings.h>

namespace {

// Held by the lookups and the test setter while they touch the list or the flag; EnsureLoaded
// expects its caller to hold it already.
std::mutex g_TemplateLock;
std::vector<DDDialogTemplate> g_Templates;
bool g_bTemplatesLoaded = false;

void EnsureLoaded()
{
    if (g_bTemplatesLoaded)
        return;
    // Set before parsing, so built-in text that fails to parse is traced once and leaves an empty
    // list, rather than being parsed again at each lookup.
    g_bTemplatesLoaded = true;
    std::string error;
    if (!ParseDialogTemplates(g_pszBuiltInDialogTemplates, &g_Templates, &error)) {
        EngineTrace("Dialog templates: %s", error.c_str());
        g_Templates.clear();
    }
}

} // namespace

const DDDialogTemplate* FindDialogTemplate(const char* pszName)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(pszName);
    // A value from 1 to 0xFFFF is a template number in a pointer's place: 147 goes to the lookup
    // by number. This comes before the lock, because that lookup takes the same non-recursive
    // mutex itself.
    if (value && value <= 0xFFFF)
        return FindDialogTemplateId(static_cast<int>(value));
    if (!pszName)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_TemplateLock);
    EnsureLoaded();
    for (const DDDialogTemplate& d : g_Templates)
        if (d.nId < 0 && strcasecmp(d.strName.c_str(), pszName) == 0)
            return &d;
    // A numeric name ("147") finds the numbered template.
    int id = 0;
    if (ParseDialogTemplateId(pszName, &id))
        for (const DDDialogTemplate& d : g_Templates)
            if (d.nId == id)
                return &d;
    return nullptr;
}

const DDDialogTemplate* FindDialogTemplateId(int nId)
{
    std::lock_guard<std::mutex> lock(g_TemplateLock);
    EnsureLoaded();
    for (const DDDialogTemplate& d : g_Templates)
        if (d.nId == nId)
            return &d;
    return nullptr;
}

bool SetDialogTemplatesForTest(const char* pszText, std::string* pError)
{
    std::lock_guard<std::mutex> lock(g_TemplateLock);
    if (!pszText) {
        // With the flag down, the next lookup parses the built-in text again. Pointers returned by
        // earlier lookups die with the cleared list.
        g_bTemplatesLoaded = false;
        g_Templates.clear();
        return true;
    }
    g_bTemplatesLoaded = true;
    return ParseDialogTemplates(pszText, &g_Templates, pError);
}
