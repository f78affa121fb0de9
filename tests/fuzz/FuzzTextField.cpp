// The text field decoder on any word, and the encoder on whatever it decodes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/TextFieldCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> field(data, data + size);
    field.push_back('\0');
    const std::u16string decoded = DecodeTextField(field.data());
    std::string encoded = EncodeTextField(decoded);
    // Whatever decodes must come back unchanged through an encode and a decode.
    const std::u16string again = DecodeTextField(&encoded[0]);
    if (again != decoded) __builtin_trap();
    return 0;
}
