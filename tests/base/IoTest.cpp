#include "base/Io.h"
#include "base/FileDescriptor.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace dresk::test {
namespace {

// Larger than one read's buffer, so that the loops go round.
const std::string kText = [] {
    std::string text;
    for (int i = 0; text.size() < 200 * 1024; ++i)
        text += std::to_string(i) + '\n';
    return text;
}();

TEST(Io, WhatIsWrittenReadsBackWholeOrUpToTheLimit) {
    TempDir dir;
    const std::string path = dir.file("data");
    {
        const FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd.valid());
        EXPECT_EQ(writeAll(fd.get(), kText), 0);
    }
    EXPECT_EQ(dresk::readFile(path), kText);
    EXPECT_EQ(dresk::readFile(path, 70000), kText.substr(0, 70000));

    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string out = "kept:";
    EXPECT_EQ(readAll(fd.get(), out, 10), 0);
    EXPECT_EQ(out, "kept:" + kText.substr(0, 5)) << "the limit counts what out held before";
}

TEST(Io, FailuresComeBackAsErrno) {
    EXPECT_FALSE(dresk::readFile("/nonexistent/dresk/file"));
    std::string out;
    EXPECT_EQ(readAll(-1, out), EBADF);
    EXPECT_EQ(writeAll(-1, "x"), EBADF);
}

TEST(FileDescriptor, ClosesOnceAndHandsOver) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    FileDescriptor a(pipeFds[0]);
    const FileDescriptor keepWriteEnd(pipeFds[1]);
    FileDescriptor b(std::move(a));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.get(), pipeFds[0]);
    const int raw = b.release();
    EXPECT_FALSE(b.valid());
    EXPECT_NE(::fcntl(raw, F_GETFD), -1) << "released, not closed";
    b.reset(raw);
    b.reset();
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1) << "closed by reset";
}

} // namespace
} // namespace dresk::test
