// The host-call signature reader and a host's declared methods.
#include <gtest/gtest.h>

#include "tt/host_signature.h"

namespace {

// Checks the text form in which calls to the host are described, such as "(FF)V". One group of
// tests parses it into parameter types and a result letter, or into an error; another holds a
// parsed signature against actual arguments; the last asks a contract whether it declares a given
// class, method and signature. Each test walks a table and prints the failing entry's text.
struct SignatureCase {
    const char* text;
    std::vector<tt::HostArg::Type> parameters;
    char result;
};

TEST(HostSignature, ParsesTheSignaturesHostCallsUse) {
    using T = tt::HostArg::Type;
    const SignatureCase cases[] = {
        {"()V", {}, 'V'},
        {"()I", {}, 'I'},
        {"(I)V", {T::Int}, 'V'},
        {"(FF)V", {T::Float, T::Float}, 'V'},
        {"(Ljava/lang/String;)V", {T::String}, 'V'},
        {"(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", {T::String, T::String, T::String}, 'V'},
        {"(ILjava/lang/String;F)I", {T::Int, T::String, T::Float}, 'I'},
    };
    for (const SignatureCase& c : cases) {
        // New for each entry, so parameters left from the one before cannot make a wrong result
        // look right.
        tt::HostSignature signature;
        std::string error;
        // Stops the test on failure, because the signature is only worth comparing after a
        // successful parse.
        ASSERT_TRUE(tt::HostSignature::parse(c.text, signature, error)) << c.text << ": " << error;
        EXPECT_EQ(signature.parameters, c.parameters) << c.text;
        EXPECT_EQ(signature.result, c.result) << c.text;
    }
}

TEST(HostSignature, RefusesWhatItCannotPassSafely) {
    // Some of these are well-formed in Java's own notation and still refused: double, boolean,
    // long, arrays, other objects and a string result. A float is accepted as a parameter but not
    // as a result, hence "(I)F". "(Ljava/lang/String)V" lacks the semicolon that ends a class
    // name, and "()VV" goes on after its result.
    for (const char* text : {"", "V", "(", "(I", "(I)", "()", "()VV", "(D)V", "(Z)V", "(J)V",
                             "(Ljava/lang/Object;)V", "(Ljava/lang/String)V", "([I)V",
                             "()Ljava/lang/String;", "(I)F"}) {
        tt::HostSignature signature;
        std::string error;
        EXPECT_FALSE(tt::HostSignature::parse(text, signature, error)) << text;
        // A refusal must come with a reason, so callers can report the text without checking for
        // an empty one.
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(HostSignature, MismatchSaysWhatWasWantedAndWhatCame) {
    using A = tt::HostArg;
    struct Case {
        const char* signature;
        std::vector<A> args;
        const char* mismatch;  // "" when the arguments fit
    };
    // Types must match exactly, in number and in order: two ints are not widened to fit "(FF)V".
    // The message names both lists in full, so swapped arguments can be seen at once, and an empty
    // list is written as "()".
    const Case cases[] = {
        {"()V", {}, ""},
        {"(FF)V", {A::real(0.4f), A::real(0.5f)}, ""},
        {"(Ljava/lang/String;I)V", {A::text("a"), A::integer(1)}, ""},
        {"(FF)V", {A::integer(1), A::integer(2)}, "takes (float, float), given (int, int)"},
        {"(I)V", {}, "takes (int), given ()"},
        {"()V", {A::text("x")}, "takes (), given (text)"},
        {"(Ljava/lang/String;I)V", {A::integer(1), A::text("a")},
         "takes (text, int), given (int, text)"},
    };
    for (const Case& c : cases) {
        tt::HostSignature signature;
        std::string error;
        ASSERT_TRUE(tt::HostSignature::parse(c.signature, signature, error)) << c.signature;
        EXPECT_EQ(signature.mismatch(c.args), c.mismatch) << c.signature;
    }
}

TEST(HostContract, DeclaresOnlyItsOwnClassMethodsAndSignatures) {
    // One class name with pairs of method and signature. All three parts are compared as written,
    // so "com/example/Host" does not stand for "com.example/Host", and "show" with an int result
    // is not the declared "show".
    const tt::HostContract contract{"com.example/Host", {{"show", "()V"}, {"count", "()I"}}};
    struct Case {
        const char* className;
        const char* method;
        const char* signature;
        bool declared;
    };
    const Case cases[] = {
        {"com.example/Host", "show", "()V", true},
        {"com.example/Host", "count", "()I", true},
        {"com.example/Host", "show", "()I", false},     // same name, other signature
        {"com.example/Host", "launch", "()V", false},   // not declared
        {"com.example/Other", "show", "()V", false},    // other class
        {"com/example/Host", "show", "()V", false},     // the class as the game writes it only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(contract.declares(c.className, c.method, c.signature), c.declared)
            << c.className << "." << c.method << c.signature;
    }
}

}  // namespace
