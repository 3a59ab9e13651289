// The JVM's string functions take "modified UTF-8": characters above U+FFFF as
// a surrogate pair of two 3-byte sequences, and NUL as the two bytes C0 80, so
// that the text never holds a zero byte.
#pragma once

#include <string>

namespace tt {

// Converts standard UTF-8 to modified UTF-8. Bytes that are not well-formed
// UTF-8 (stray continuation bytes, truncated or overlong sequences, encoded
// surrogates, values past U+10FFFF) become U+FFFD each, so the result is always
// valid input for NewStringUTF.
std::string toModifiedUtf8(const std::string& utf8);

// The reverse, for text read back from the JVM: surrogate pairs are joined and
// C0 80 becomes NUL. A lone surrogate becomes U+FFFD.
std::string fromModifiedUtf8(const std::string& modified);

}  // namespace tt
