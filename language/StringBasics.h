#pragma once
// Small string helpers with 1-based positions, in an 8-bit and a Unicode form.
// None of them raises; out-of-range positions give empty results or code 0.
#include <string>
#include <string_view>

int StrToIntDef0(std::string_view text);
int StrToIntDef0(std::u16string_view text);
int StrToIntDefMinus1(std::string_view text);
int StrToIntDefMinus1(std::u16string_view text);
// Decimal or "$"/"0x" hexadecimal 32-bit integer; false when the text is no number.
bool TryStrToInt(std::u16string_view text, int& value);

char CharAt(std::string_view text, int position);
char16_t CharAt(std::u16string_view text, int position);
char FirstChar(std::string_view text);
char16_t FirstChar(std::u16string_view text);
std::string LeftPart(std::string_view text, int n);
std::u16string LeftPart(std::u16string_view text, int n);
std::string RestAfter(std::string_view text, int n);
std::u16string RestAfter(std::u16string_view text, int n);
std::string CopyFrom(std::string_view text, int position);
std::u16string CopyFrom(std::u16string_view text, int position);
std::string DropFirstChar(std::string_view text);
std::u16string DropFirstChar(std::u16string_view text);
int PosFrom(std::string_view sub, std::string_view text, int start);

// Replaces every occurrence, left to right; inserted text is not scanned again.
void ReplaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with);

// Trims characters up to code 32 from both ends.
std::u16string TrimU(std::u16string_view text);
std::string Trim8(std::string_view text);
