// textmake: builds the text table "gtext.txt" from its numbered source.
//   textmake SOURCE OUTPUT
#include "TextTable.h"
#include "ToolFiles.h"

#include <cstdio>

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2, while a failed read, parse or write exits with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: textmake SOURCE OUTPUT\n");
        return 2;
    }
    std::string source;
    if (!kvtool::ReadWholeFile(argv[1], source)) {
        std::fprintf(stderr, "textmake: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> texts;
    std::vector<bool> given;
    std::string error;
    // Parsing is finished before the output is touched, so a bad source leaves an existing table
    // as it was.
    if (!textmake::ParseTextSource(source, texts, given, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // An empty string from the writer means success; anything else is the reason.
    std::string failure = kvtool::WriteFileAtomically(argv[2], textmake::BuildTextTable(texts));
    if (!failure.empty()) {
        std::fprintf(stderr, "textmake: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
