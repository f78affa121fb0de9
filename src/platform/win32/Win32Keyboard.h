#pragma once
#include "platform/Keyboard.h"

class IAnsiCodePage;

// keybd_event with the layout's keys, VkKeyScanA for characters, and the secure-attention
// hot key broadcast. The device's characters stay bytes of the ANSI code page down to here
// because VkKeyScanA takes them so; an unmapped one is read through the code page service.
class Win32Keyboard : public IKeyboard {
public:
    explicit Win32Keyboard(const IAnsiCodePage& codePage) : m_codePage(codePage) {}
    void KeyDown(Key key) override;
    void KeyUp(Key key) override;
    CharacterKey KeyForCharacter(char character) override;
    void TypeUnmappedCharacter(char character) override;
    void RequestSecureAttention() override;

private:
    const IAnsiCodePage& m_codePage;
};
