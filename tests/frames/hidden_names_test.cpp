// The hidden names' one pattern: the host escaped and read back, names that parse and names that do not,
// and folders made exclusively even where host and process id are the same.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "frames/hidden_names.h"
#include "tests/frames/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(HiddenNames, AHostKeepsLettersDigitsAndDotsAndEscapesTheRest) {
    struct Case {
        const char* host;
        const char* escaped;
    };
    const Case cases[] = {
        {"node1", "node1"},
        {"node1.cluster.example.org", "node1.cluster.example.org"},
        // The separator and the escape's own mark are escaped, so the name splits at its dashes.
        {"node-01", "node_2d01"},
        {"a_b", "a_5fb"},
        {"x y/z%", "x_20y_2fz_25"},
        {"r\xc3\xa9seau", "r_c3_a9seau"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(EscapeHostName(c.host), c.escaped);
        std::string back;
        ASSERT_TRUE(UnescapeHostName(c.escaped, &back));
        EXPECT_EQ(back, c.host);
    }
    EXPECT_EQ(EscapeHostName(""), "unknown");
    std::string back;
    for (const char* bad : {"", "node-1", "a_2", "a_2g", "a_2D", "a b"}) {
        EXPECT_FALSE(UnescapeHostName(bad, &back)) << bad;
    }
}

TEST(HiddenNames, ANameParsesBackOnlyInTheWholePattern) {
    struct Case {
        const char* name;
        const char* host;
        long pid;
        const char* what;
    };
    const Case parse[] = {
        {".galaxy-frames-node_2d01-14-run-a1B2c3", "node-01", 14, "run"},
        {".galaxy-frames-vm-4194304-frames-ZZZZZZ", "vm", 4194304, "frames"},
    };
    for (const Case& c : parse) {
        SCOPED_TRACE(c.name);
        HiddenName parsed;
        ASSERT_TRUE(ParseHiddenName(c.name, &parsed));
        EXPECT_EQ(parsed.host, c.host);
        EXPECT_EQ(parsed.pid, c.pid);
        EXPECT_EQ(parsed.what, c.what);
    }
    const char* const refused[] = {
        // The names this tool made before the pattern: another run's, perhaps a live one, so never taken.
        ".galaxy-frames-14.parts",
        ".galaxy-frames-14-1.part.mp4",
        ".galaxy-frames-probe",
        ".frame-000001.png.part",
        ".galaxy-frames-node-01-14-run-a1B2c3",
        ".galaxy-frames-node-14-run-a1B2c",
        ".galaxy-frames-node-14-run-a1B2c3d",
        ".galaxy-frames-node-14-run-a1B2c3.mp4",
        ".galaxy-frames-node-0-run-a1B2c3",
        ".galaxy-frames-node-12345678901-run-a1B2c3",
        ".galaxy-frames-node-14-RUN-a1B2c3",
        ".galaxy-frames-node-14--a1B2c3",
        ".galaxy-frames-node_2-14-run-a1B2c3",
        ".galaxy-frames--14-run-a1B2c3",
        "galaxy-frames-node-14-run-a1B2c3",
        "run.mp4.parts",
    };
    for (const char* name : refused) {
        HiddenName parsed;
        EXPECT_FALSE(ParseHiddenName(name, &parsed)) << name;
    }
}

// One process, one host, one parent: still two folders, each its own, each naming this run.
TEST(HiddenNames, FoldersAreMadeExclusivelyAndNameTheirRun) {
    fs::path work = MakeTempFolder();
    std::string first, second;
    ASSERT_TRUE(MakeHiddenFolder(work.string(), "run", &first));
    ASSERT_TRUE(MakeHiddenFolder(work.string(), "run", &second));
    EXPECT_NE(first, second);
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    for (const std::string& path : {first, second}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fs::is_directory(path));
        EXPECT_EQ(fs::path(path).parent_path(), work);
        std::string name = fs::path(path).filename().string();
        EXPECT_EQ(name.rfind(HiddenNamePrefix("run"), 0), 0u);
        HiddenName parsed;
        ASSERT_TRUE(ParseHiddenName(name.c_str(), &parsed));
        EXPECT_EQ(parsed.host, host[0] ? host : "unknown");
        EXPECT_EQ(parsed.pid, (long)getpid());
        EXPECT_EQ(parsed.what, "run");
    }
    std::string none;
    errno = 0;
    EXPECT_FALSE(MakeHiddenFolder((work / "missing").string(), "run", &none));
    EXPECT_EQ(errno, ENOENT);
    fs::remove_all(work);
}

}  // namespace
