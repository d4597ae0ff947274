// Zeroing of secret text (passwords, seed words) held in our own strings, in
// a way the compiler cannot drop as a dead store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Zeroes ASize bytes at AData.
void WipeMemory(void* AData, size_t ASize) noexcept;

// Zeroes the whole buffer of AText (its capacity, so bytes left behind by an
// earlier, longer value go too) and leaves it empty.
void WipeText(std::string& AText) noexcept;

// WipeText for each string; the vector is left empty.
void WipeTexts(std::vector<std::string>& ATexts) noexcept;

// Appends AMore to ABuffer; when the buffer has to grow, its old storage is
// wiped before it is freed.
void WipingAppend(std::string& ABuffer, std::string_view AMore);

// Drops the first ACount bytes of ABuffer and wipes the storage they leave.
void WipingErase(std::string& ABuffer, size_t ACount) noexcept;

// A secret text that wipes its buffer when it goes; every copy wipes its
// own, and a moved-from one is wiped at once.
struct TWipedText {
    std::string Text;

    TWipedText() = default;
    explicit TWipedText(std::string&& AText) noexcept : Text(std::move(AText)) { WipeText(AText); }
    TWipedText(const TWipedText&) = default;
    TWipedText(TWipedText&& AOther) noexcept : Text(std::move(AOther.Text)) { WipeText(AOther.Text); }
    TWipedText& operator=(const TWipedText& AOther) {
        if (this != &AOther) {
            WipeText(Text);
            Text = AOther.Text;
        }
        return *this;
    }
    TWipedText& operator=(TWipedText&& AOther) noexcept {
        if (this != &AOther) {
            WipeText(Text);
            Text = std::move(AOther.Text);
            WipeText(AOther.Text);
        }
        return *this;
    }
    ~TWipedText() { WipeText(Text); }
};

}  // namespace platform
