// libFuzzer entry: every input is the text of dialog templates; what parses is laid out
// in pixels, and the program's templates are replaced by it and looked up by name and id.
#include "gui/DialogTemplate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<DDDialogTemplate> templates;
    std::string error;
    if (!ParseDialogTemplates(text.c_str(), &templates, &error)) return 0;
    for (const DDDialogTemplate& t : templates) {
        t.ClientSize();
        t.ComboFieldHeight();
        for (const DDTemplateControl& c : t.controls) t.ControlRect(c);
    }
    if (SetDialogTemplatesForTest(text.c_str(), &error)) {
        for (const DDDialogTemplate& t : templates) {
            if (t.nId >= 0) FindDialogTemplateId(t.nId);
            else FindDialogTemplate(t.strName.c_str());
        }
    }
    SetDialogTemplatesForTest(nullptr, &error);
    return 0;
}
