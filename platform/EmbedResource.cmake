# Writes a C++ source holding the bytes of INPUT that registers them as resource TYPE/ID of its module.
file(READ ${INPUT} content HEX)
string(LENGTH "${content}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
file(WRITE ${OUTPUT}.new "// Generated from ${INPUT}; do not edit.
#include \"platform/Resources.h\"
#include \"platform/System.h\"

#include <cstdint>

namespace {

// One byte more than the file, so that an empty file still makes an array.
const uint8_t ${SYMBOL}_bytes[${size} + 1] = {
    ${bytes}0};

struct Registrar {
    Registrar() {
        platform::RegisterResource(platform::ModuleOf(${SYMBOL}_bytes), \"${TYPE}\", ${ID}, ${SYMBOL}_bytes, ${size});
    }
    ~Registrar() { platform::UnregisterResource(platform::ModuleOf(${SYMBOL}_bytes), \"${TYPE}\", ${ID}); }
} registrar;

} // namespace
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
