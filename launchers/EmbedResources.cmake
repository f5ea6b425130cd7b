# Writes a C++ source holding the start-up menu's dialog template text and its two
# pictures, so they are part of the program.
#   cmake -DDIALOGS=FILE.dlg -DBITMAP=FILE.bmp -DICON=FILE.bmp -DOUTPUT=FILE.cpp -P EmbedResources.cmake
file(READ ${DIALOGS} text)
string(FIND "${text}" ")kvdlg" bad)
if(NOT bad EQUAL -1)
  message(FATAL_ERROR "${DIALOGS} holds the text )kvdlg, which ends the embedded string")
endif()
function(bytes_of FILE OUT_VAR SIZE_VAR)
  file(READ ${FILE} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" hex "${hex}")
  set(${OUT_VAR} "${hex}" PARENT_SCOPE)
  set(${SIZE_VAR} ${size} PARENT_SCOPE)
endfunction()
bytes_of(${BITMAP} bitmap bitmap_size)
bytes_of(${ICON} icon icon_size)
file(WRITE ${OUTPUT}.tmp "// Generated at build time; do not edit.\n#include \"PravikResources.h\"\n\n"
  "const char* const g_pszPravikDialogs = R\"kvdlg(${text})kvdlg\";\n\n"
  "const unsigned char g_abPravikBitmap[] = {\n${bitmap}\n};\nconst unsigned g_cbPravikBitmap = ${bitmap_size};\n\n"
  "const unsigned char g_abPravikIcon[] = {\n${icon}\n};\nconst unsigned g_cbPravikIcon = ${icon_size};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
