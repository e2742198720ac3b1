// Private surface of the string table shared with the definition reader.
#pragma once

#include <cstdint>

// Stores an already allocated text (from MLAllocText) as the entry's text, freeing the previous one. The id must
// lie in 0..ML_STRING_COUNT - 1.
void MLAdoptString(int32_t id, char* text, int32_t length);

// Allocates room for a string text of `length` characters plus its terminator, with the table's description and
// tag. Null when memory is short.
char* MLAllocText(uint64_t length);
