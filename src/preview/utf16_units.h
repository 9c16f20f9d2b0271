#pragma once

#include <QtGlobal>

#include <cstddef>

// UTF-16 code units of UTF-8 text, counted byte by byte so that any run of
// bytes can be counted on its own and the counts added: a continuation byte
// adds no unit, a lead byte of four bytes adds two (a surrogate pair), every
// other byte one. For well-formed UTF-8 that is what QString holds.
namespace Utf16Units {

// Bytes minus the units they make: 0 for ASCII.
quint32 surplus(const char* bytes, std::size_t length);

// How many of `length` bytes make up the first `units` units, ending at the
// start of a character: a unit inside a surrogate pair counts from the
// pair's start. All of them when they make no more than `units`.
std::size_t bytesFor(const char* bytes, std::size_t length, qint64 units);

}
