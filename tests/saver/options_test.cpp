// The saver's command lines: Windows' verbs in the spellings met in the wild, the hack's options, and the
// hack's defaults against its XScreenSaver settings file.
#include <gtest/gtest.h>
#include <string.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "saver/options.h"

namespace {

// Tables of command lines go through the two parsers, ParseWindowsSaverLine and ParseHackLine, and
// the options that come out are compared field by field. Each parse starts from a new
// DefaultSaverOptions(), so nothing one line sets can leak into the next. The last test takes its
// lines from the settings file instead: it cuts out the elements with regular expressions, builds
// the arguments each can produce and passes them to the same hack parser. A separate test holds
// the conversions between frame rate and period.
struct WindowsCase {
    const char* line;
    bool accepted;
    SaverMode mode;
    // Zero where no window is expected. "/a 99" is taken but its number is not kept, while
    // "/c:4242" keeps its own.
    uintptr_t window;
};

// A verb needs its slash or dash, in either case, and its number may follow a colon or spaces, in
// decimal or 0x form. A blank line counts as the settings verb.
TEST(SaverOptions, WindowsVerbsInEverySpelling) {
    const WindowsCase cases[] = {
        {"", true, kSaverSettings, 0},
        {"   ", true, kSaverSettings, 0},
        {"/s", true, kSaverFullScreen, 0},
        {"/S", true, kSaverFullScreen, 0},
        {"-s", true, kSaverFullScreen, 0},
        {"-S", true, kSaverFullScreen, 0},
        {"  /s  ", true, kSaverFullScreen, 0},
        {"/p 1234", true, kSaverPreview, 1234},
        {"/P 1234", true, kSaverPreview, 1234},
        {"/p:1234", true, kSaverPreview, 1234},
        {"-p:1234", true, kSaverPreview, 1234},
        {"-P   5678", true, kSaverPreview, 5678},
        {"/p 0x1f", true, kSaverPreview, 0x1f},
        {"/c", true, kSaverSettings, 0},
        {"/C", true, kSaverSettings, 0},
        {"/c:4242", true, kSaverSettings, 4242},
        {"-c 4242", true, kSaverSettings, 4242},
        {"/a 99", true, kSaverPassword, 0},
        {"/A", true, kSaverPassword, 0},
        // Refused: a preview with no window or a bad one, words it does not know, and extra words.
        {"/p", false, kSaverPreview, 0},
        {"/p 0", false, kSaverPreview, 0},
        {"/p -5", false, kSaverPreview, 0},
        {"/p 12ab", false, kSaverPreview, 0},
        {"/p:", false, kSaverPreview, 0},
        {"/c:x", false, kSaverSettings, 0},
        {"/s 12", false, kSaverFullScreen, 0},
        {"/x", false, kSaverSettings, 0},
        {"s", false, kSaverSettings, 0},
        {"/", false, kSaverSettings, 0},
        {"/ss", false, kSaverSettings, 0},
        {"/p 12 13", false, kSaverPreview, 0},
    };
    for (const WindowsCase& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\"");
        SaverOptions options = DefaultSaverOptions();
        // An ASSERT, so the first line judged wrongly ends the whole test; the trace above says
        // which line it was.
        ASSERT_EQ(ParseWindowsSaverLine(c.line, &options), c.accepted);
        // The mode and window in a refused row are never compared: they only fill the row.
        if (!c.accepted) continue;
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(options.window, c.window);
        // The settings come from the registry, not the line.
        EXPECT_EQ(options.zoom, kSaverZoomDefault);
        EXPECT_EQ(options.periodMicroseconds, PeriodOfRate(kSaverRateDefault));
    }
}

struct HackCase {
    const char* line;
    bool accepted;
    SaverMode mode;
    uintptr_t window;
    // True only where --root decides the window. An explicit id clears it in either order, and of
    // --root and --window the later one counts.
    bool fromEnvironment;
    float zoom;
    // Microseconds, as given to --delay; "--delay 0" is a valid value and not a request for the
    // default.
    int32_t period;
    bool showRate;
};

// The limits are tried from both sides where it matters: a delay of 1000000 passes and 1000001
// does not, a zoom of 3 passes and 2.9 does not. Options such as -visual and --display are
// accepted together with their value, so "--display :3 --root" must still reach --root.
TEST(SaverOptions, HackOptionsWithOneDashOrTwo) {
    const float z = kSaverZoomDefault;
    const int32_t d = kSaverDelayDefault;
    const HackCase cases[] = {
        {"", true, kSaverOwnWindow, 0, false, z, d, false},
        {"-root", true, kSaverGiven, 0, true, z, d, false},
        {"--root", true, kSaverGiven, 0, true, z, d, false},
        {"-window-id 0x2a00007", true, kSaverGiven, 0x2a00007, false, z, d, false},
        {"--window-id 44040199", true, kSaverGiven, 44040199, false, z, d, false},
        {"-window-id 0X2A", true, kSaverGiven, 0x2a, false, z, d, false},
        // The window given by its id wins over --root, before or after it.
        {"--root --window-id 0x10", true, kSaverGiven, 0x10, false, z, d, false},
        {"--window-id 0x10 --root", true, kSaverGiven, 0x10, false, z, d, false},
        {"-window", true, kSaverOwnWindow, 0, false, z, d, false},
        {"--root --window", true, kSaverOwnWindow, 0, false, z, d, false},
        {"--window --root", true, kSaverGiven, 0, true, z, d, false},
        {"-fps", true, kSaverOwnWindow, 0, false, z, d, true},
        {"--delay 0", true, kSaverOwnWindow, 0, false, z, 0, false},
        {"-delay 20000", true, kSaverOwnWindow, 0, false, z, 20000, false},
        {"--delay 1000000", true, kSaverOwnWindow, 0, false, z, 1000000, false},
        {"-zoom 3", true, kSaverOwnWindow, 0, false, 3.0f, d, false},
        {"--zoom 12.5", true, kSaverOwnWindow, 0, false, 12.5f, d, false},
        {"--zoom 40", true, kSaverOwnWindow, 0, false, 40.0f, d, false},
        {"-install -visual 0x21 --root", true, kSaverGiven, 0, true, z, d, false},
        {"--visual best --display :3 --root", true, kSaverGiven, 0, true, z, d, false},
        {"--root --fps --delay 10000 --zoom 20", true, kSaverGiven, 0, true, 20.0f, 10000, true},
        // Refused, each with a reason.
        {"--delay", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--delay -1", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--delay 1000001", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--delay 12.5", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--delay fast", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--zoom 0", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--zoom -10", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--zoom 2.9", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--zoom nan", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--zoom inf", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--window-id", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--window-id 0", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--window-id 0x", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--window-id -3", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--window-id 99999999999999999999999", false, kSaverOwnWindow, 0, false, z, d, false},
        {"--frobnicate", false, kSaverOwnWindow, 0, false, z, d, false},
        {"root", false, kSaverOwnWindow, 0, false, z, d, false},
        {"---root", false, kSaverOwnWindow, 0, false, z, d, false},
    };
    for (const HackCase& c : cases) {
        SCOPED_TRACE(std::string("line \"") + c.line + "\"");
        SaverOptions options = DefaultSaverOptions();
        // Empty at first, so text found in it after a refusal was put there by the parser.
        char error[128] = "";
        ASSERT_EQ(ParseHackLine(c.line, &options, error, sizeof error), c.accepted);
        if (!c.accepted) {
            EXPECT_NE(error[0], '\0');
            continue;
        }
        EXPECT_EQ(options.mode, c.mode);
        EXPECT_EQ(options.window, c.window);
        EXPECT_EQ(options.fromEnvironment, c.fromEnvironment);
        // Exact comparison works because the zooms written in the table, such as 12.5, have exact
        // binary forms.
        EXPECT_EQ(options.zoom, c.zoom);
        EXPECT_EQ(options.periodMicroseconds, c.period);
        EXPECT_EQ(options.showRate, c.showRate);
    }
}

TEST(SaverOptions, RatesAndPeriodsRoundToTheNearest) {
    // 1000000 / 60 is 16666.67, which goes up, while 1000000 / 120 is 8333.33, which goes down.
    EXPECT_EQ(PeriodOfRate(60), 16667);
    EXPECT_EQ(PeriodOfRate(1), 1000000);
    EXPECT_EQ(PeriodOfRate(120), 8333);
    // Zero maps to zero in both directions, so neither conversion may divide by it.
    EXPECT_EQ(PeriodOfRate(0), 0);
    // 1000000 / 16667 is 59.999: cutting off the fraction would give 59.
    EXPECT_EQ(RateOfPeriod(16667), 60);
    EXPECT_EQ(RateOfPeriod(kSaverDelayDefault), kSaverRateDefault);
    EXPECT_EQ(RateOfPeriod(0), 0);
}

// A file that cannot be opened gives an empty string and no error, so the caller has to check for
// that.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The attribute `name` of an element, or "" when it has none.
std::string Attribute(const std::string& element, const std::string& name) {
    std::smatch found;
    // The whitespace before the name stops it matching the tail of a longer one, as "set" would in
    // arg-set, and the equals sign right after it stops "arg" matching there. The name goes into
    // the pattern unescaped, so it must hold no regex characters.
    if (!std::regex_search(element, found, std::regex("\\s" + name + "=\"([^\"]*)\""))) return "";
    return found[1];
}

// Every argument that the settings file can put on the command line is taken, and what the file calls a
// default is the hack's own: XScreenSaver leaves defaults off the lines it saves.
TEST(SaverOptions, EveryArgumentOfTheSettingsFileIsTakenAndItsDefaultsAreTheHacks) {
    const std::string xml = ReadFile(std::string(GALAXIES_SOURCE_DIR) + "/packaging/xscreensaver/galaxies.xml");
    ASSERT_FALSE(xml.empty());
    // The defaults come from parsing an empty line, which is what the hack runs with when it is
    // given no arguments.
    const SaverOptions defaults = [] {
        SaverOptions o = DefaultSaverOptions();
        char error[128];
        ParseHackLine("", &o, error, sizeof error);
        return o;
    }();
    // Closing tags do not match, since a slash follows their bracket. An element may span several
    // lines, but a ">" inside an attribute would cut it short.
    std::regex elementPattern("<(command|number|boolean)\\b[^>]*>");
    int numbers = 0, booleans = 0, commands = 0;
    // The iterator refers to both xml and elementPattern, so both must outlive the loop.
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), elementPattern); it != std::sregex_iterator(); ++it) {
        const std::string element = (*it)[0], kind = (*it)[1];
        SCOPED_TRACE(element);
        std::vector<std::string> lines;
        if (kind == "command") {
            lines.push_back(Attribute(element, "arg"));
            ++commands;
        } else if (kind == "boolean") {
            std::string set = Attribute(element, "arg-set"), unset = Attribute(element, "arg-unset");
            // An absent side is skipped: an empty line is accepted anyway and would prove nothing.
            if (!set.empty()) lines.push_back(set);
            if (!unset.empty()) lines.push_back(unset);
            ++booleans;
        } else {
            std::string arg = Attribute(element, "arg");
            // Without a placeholder, find returns npos and the replace below would throw.
            ASSERT_NE(arg.find('%'), std::string::npos);
            std::string low = Attribute(element, "low"), high = Attribute(element, "high"),
                        byDefault = Attribute(element, "default");
            // Both ends of the range are tried, so the file cannot offer a value that the parser
            // refuses. With "--delay %" and a low of 0, the line becomes "--delay 0".
            for (const std::string& value : {low, high, byDefault}) {
                std::string line = arg;
                line.replace(line.find('%'), 1, value);
                lines.push_back(line);
            }
            // The default given on the line changes nothing.
            std::string line = arg;
            line.replace(line.find('%'), 1, byDefault);
            SaverOptions o = DefaultSaverOptions();
            char error[128];
            ASSERT_TRUE(ParseHackLine(line.c_str(), &o, error, sizeof error)) << error;
            // Both fields are compared whichever one the argument sets, so the other must stay at
            // its default too.
            EXPECT_EQ(o.zoom, defaults.zoom);
            EXPECT_EQ(o.periodMicroseconds, defaults.periodMicroseconds);
            ++numbers;
        }
        for (const std::string& line : lines) {
            SaverOptions o = DefaultSaverOptions();
            char error[128] = "";
            EXPECT_TRUE(ParseHackLine(line.c_str(), &o, error, sizeof error)) << line << ": " << error;
        }
    }
    // Exact counts keep the test from passing when the pattern matches nothing. An element of
    // these kinds added to the settings file needs its count raised here.
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(numbers, 2);
    EXPECT_EQ(booleans, 1);
}

}  // namespace
