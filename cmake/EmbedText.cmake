# Writes INPUT's bytes as a C++ character array named SYMBOL (see
# marrowstanza_embed_text). Hex bytes, so that any text survives.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${HEADER} "// Generated from ${INPUT}; do not edit.\n#pragma once\nextern const char ${SYMBOL}[];\n")
file(WRITE ${SOURCE} "// Generated from ${INPUT}; do not edit.\n#include \"${INCLUDE}\"\nconst char ${SYMBOL}[] = {\n    ${bytes}'\\0'};\n")
