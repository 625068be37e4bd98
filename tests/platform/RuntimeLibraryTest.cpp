// Libraries opened while the game runs: what opens, what is missing, and the reasons given.
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/platform/RuntimeLibrary.h"

namespace {

TEST(RuntimeLibraryTest, BindsFunctionsOrSaysWhyNot) {
    {
        // Three separate cases follow: names that resolve, names the library lacks, and a library
        // that cannot be opened.
        engine::RuntimeLibrary library("libc.so.6");
        size_t (*length)(const char*) = nullptr;
        library.bind(length, "strlen");
        ASSERT_NE(length, nullptr);
        EXPECT_EQ(length("ringshot"), 8u);
        EXPECT_EQ(library.problem(), "");
    }
    {
        engine::RuntimeLibrary library("libc.so.6");
        void (*first)() = nullptr;
        void (*second)() = nullptr;
        library.bind(first, "ringshot_no_such_function");
        library.bind(second, "ringshot_nor_this");
        EXPECT_EQ(first, nullptr);
        // Both failed binds end up in one message in call order, so a caller can bind everything
        // first and read problem() once.
        EXPECT_EQ(library.problem(), "libc.so.6 lacks ringshot_no_such_function, ringshot_nor_this");
    }
    {
        engine::RuntimeLibrary library("libringshot-missing.so.1");
        // Starts from a junk non-null address, so the null check below proves that bind() itself
        // clears the pointer.
        void (*function)() = reinterpret_cast<void (*)()>(1);
        library.bind(function, "anything");
        EXPECT_EQ(function, nullptr);
        // rfind with position 0 is a prefix test.
        EXPECT_EQ(library.problem().rfind("cannot open libringshot-missing.so.1: ", 0), 0u)
            << library.problem();
    }
}

}  // namespace
