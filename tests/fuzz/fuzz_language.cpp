// Fuzz target: the language file: its [LangInfo] fields and the [Strings]
// section's translations of the built-in texts.
#include <cstring>

#include "fuzz_support.h"
#include "ui/uitext.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("language", argc, argv);
    if (fuzz::seed_dir()) {
        // every built-in text with a translation
        std::string text = "[LangInfo]\nVersion=3\nLanguage=Fuzzish\nAuthor=zyla\nFont=none\n\n[Strings]\n";
        for (int i = 0; i < UI_TEXT_COUNT; i++)
            text += std::string(ui_text_builtin(i)) + "\n>" + ui_text_builtin(i) + "<\n";
        fuzz::write_seed("full.lng", text.data(), text.size());
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::write_file("fuzz.lng", data, size);
    OsdFile *file = osd_fopen(nullptr, "fuzz", FT_LANGUAGE, 0);
    if (!file)
        return 0;
    uisting_init(file);
    osd_file_close(file);
    size_t total = 0;
    for (int i = 0; i < UI_TEXT_COUNT; i++)
        total += strlen(ui_text(i));
    const LanguageInfo *info = ui_language_info();
    total += strlen(info->langname) + strlen(info->author) + strlen(info->fontname);
    uisting_free();
    return total == 0;
}
