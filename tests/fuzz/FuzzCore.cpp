/*
 * Runs a reader over a numbered series of mutated inputs and counts crashes, hangs and leak
 * reports. The parent forks a child that works through the indices in order and publishes its
 * current index and start times in shared memory. The parent polls these, ends a child that
 * overruns, and after a failure forks a new child from the next index. An input depends on the
 * reader, the seed and its index alone, so the parent can rebuild a failing one without getting it
 * from the child.
 */
#include "FuzzCore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// Leaks of a library, not of our code: RDKit's molfile parser leaks the molecule it was building
// when it throws. (Objects Boost creates for pointers whose load fails are destroyed by the
// checked archive, so they are leak-checked like the rest.)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libRDKitFileParsers\n"
           "leak:RDKit::makeBondIsInRingQuery\n"
           "leak:libRDKitGraphMol\n"
           "leak:libRDKitCIPLabeler\n";
}
#endif

namespace fuzz {

namespace {

constexpr std::size_t maximumInputSize = 1 << 20;
constexpr int leakCheckInterval = 2000;

const char* const interestingNumbers[] = {
    "0",
    "-1",
    "1",
    "2",
    "255",
    "256",
    "65535",
    "65536",
    "2147483647",
    "2147483648",
    "-2147483648",
    "4294967295",
    "4294967296",
    "147483647",
    "18446744073709551615",
    "99999999999999999999",
    "-9223372036854775808",
    "1e308",
    "nan",
    "-0",
};

// Makes one input from one random stream. The choices draw from m_random in sequence, so adding,
// removing or reordering a draw changes which text a given seed and index stand for.
class Mutator
{
public:
    // The multiplier is odd, so modulo 2^64 distinct indices stay distinct, and no two inputs of a
    // run start the generator from the same value.
    Mutator(const Reader& reader, unsigned long long seed, unsigned long long index)
        : m_reader(reader), m_random(seed ^ (index * 0x9E3779B97F4A7C15ULL + 0x1234567ULL))
    {
    }

    std::string input()
    {
        std::string text = seed();
        const int rounds = 1 + static_cast<int>(below(8));
        // The limit is tested before a round, so one round can overshoot it. The resize below cuts
        // that off, as it does a seed that was too large from the start.
        for (int round = 0; round < rounds && text.size() < maximumInputSize; ++round)
            mutate(text);
        if (text.size() > maximumInputSize)
            text.resize(maximumInputSize);
        return text;
    }

private:
    std::size_t below(std::size_t bound)
    {
        // Zero is handled apart because bound - 1 would wrap to the largest size_t. The standard
        // leaves the distribution's algorithm open, so inputs repeat only with the same standard
        // library.
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(m_random);
    }
    // Needs at least one seed; run() returns before the first input when there is none.
    const std::string& seed() { return m_reader.seeds[below(m_reader.seeds.size())]; }

    /// The run of digits (with a sign) around or after `at`, as [begin, end).
    static std::pair<std::size_t, std::size_t> numberAt(const std::string& text, std::size_t at)
    {
        std::size_t begin = at;
        // Searches forward for a digit, then back to the start of its run. In "ab-123c" with `at`
        // 0 it stops at 3, takes in the sign at 2 and returns [2, 6).
        while (begin < text.size() && !std::isdigit(static_cast<unsigned char>(text[begin])))
            ++begin;
        // An empty range tells the caller that no digit follows, even if there are some before
        // `at`.
        if (begin == text.size())
            return {at, at};
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1])))
            --begin;
        if (begin > 0 && text[begin - 1] == '-')
            --begin;
        std::size_t end = begin + 1;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        return {begin, end};
    }

    void mutate(std::string& text)
    {
        // `at` may equal the size, so insertions can append. The cases that overwrite a single
        // byte draw their own position instead.
        const std::size_t at = below(text.size() + 1);
        switch (below(12)) {
        case 0: // a byte becomes any other
            if (!text.empty())
                text[below(text.size())] = static_cast<char>(below(256));
            break;
        case 1: // a bit flips
            if (!text.empty())
                text[below(text.size())] ^= static_cast<char>(1 << below(8));
            break;
        case 2: // truncation
            text.resize(at);
            break;
        case 3: // a range goes
            text.erase(at, 1 + below(64));
            break;
        case 4: { // a range repeats
            // The length is cut to what is left after `at`; at the end of the text it is 0 and
            // nothing changes.
            const std::size_t length = std::min<std::size_t>(1 + below(256), text.size() - at);
            text.insert(at, text.substr(at, length));
            break;
        }
        case 5: { // a spliced record: the head of this input, the tail of another seed
            const std::string& other = seed();
            const std::size_t from = below(other.size() + 1);
            text = text.substr(0, at) + other.substr(from);
            break;
        }
        case 6:
        case 7: { // a number in a count, length, id or index field becomes a hostile one
            const auto [begin, end] = numberAt(text, at);
            if (begin == end)
                break;
            std::string value;
            switch (below(3)) {
            case 0:
                value = interestingNumbers[below(std::size(interestingNumbers))];
                break;
            case 1: { // one off, as an edited archive token
                // The step is made in unsigned arithmetic, which wraps where a signed overflow
                // would be undefined. Adding ~0ULL subtracts one, so 5 becomes 6 or 4.
                const long long current = std::atoll(text.substr(begin, end - begin).c_str());
                value = std::to_string(static_cast<long long>(
                    static_cast<unsigned long long>(current) + (below(2) ? 1ULL : ~0ULL)));
                break;
            }
            default:
                value = std::to_string(below(40));
                break;
            }
            text.replace(begin, end - begin, value);
            break;
        }
        case 8: // a dictionary token
            if (!m_reader.dictionary.empty())
                text.insert(at, m_reader.dictionary[below(m_reader.dictionary.size())]);
            break;
        case 9: { // a line goes or repeats
            // Without an earlier newline, npos + 1 wraps to 0, the start of the text. In
            // "ab\ncd\n" with `at` 4, start is 3 and end is 6, so the newline goes or repeats with
            // its line.
            const std::size_t start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
            std::size_t end = text.find('\n', at);
            end = end == std::string::npos ? text.size() : end + 1;
            if (below(2))
                text.erase(start, end - start);
            else
                text.insert(start, text.substr(start, end - start));
            break;
        }
        case 10: { // random bytes
            std::string bytes(1 + below(16), '\0');
            for (char& byte : bytes)
                byte = static_cast<char>(below(256));
            text.insert(at, bytes);
            break;
        }
        default: { // a whitespace-separated token swaps with its neighbour
            // Three spaces enclose two tokens: with `at` 0, "x 12 34 y" becomes "x 34 12 y". With
            // fewer than three spaces from `at` on, the text stays as it is.
            const std::size_t first = text.find(' ', at);
            if (first == std::string::npos)
                break;
            const std::size_t second = text.find(' ', first + 1);
            const std::size_t third =
                second == std::string::npos ? std::string::npos : text.find(' ', second + 1);
            if (third == std::string::npos)
                break;
            const std::string a = text.substr(first + 1, second - first - 1);
            const std::string b = text.substr(second + 1, third - second - 1);
            text.replace(first + 1, third - first - 1, b + " " + a);
            break;
        }
        }
    }

    const Reader& m_reader;
    std::mt19937_64 m_random;
};

/// Time limits count the reading process's CPU time, so a busy machine makes no input slow; a
/// child that waits without using the CPU is ended after `killAfter` times `wallFactor` seconds.
struct Options
{
    unsigned long long inputs = 300;
    unsigned long long seed = 20261215;
    double timeLimit = 1.0;
    double killAfter = 20.0;
    std::string saveFolder;
};

constexpr double wallFactor = 10.0;

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        // A match gives the text after the prefix. It points into `argument`, so it is valid only
        // within this pass of the loop.
        const auto value = [&](const char* name) -> const char* {
            const std::size_t length = std::strlen(name);
            return argument.compare(0, length, name) == 0 ? argument.c_str() + length : nullptr;
        };
        if (const char* v = value("--inputs="))
            options.inputs = std::strtoull(v, nullptr, 10);
        else if (const char* v = value("--seed="))
            options.seed = std::strtoull(v, nullptr, 10);
        else if (const char* v = value("--time-limit="))
            options.timeLimit = std::atof(v);
        else if (const char* v = value("--save="))
            options.saveFolder = v;
        else {
            std::cerr << "unknown argument " << argument << "\n";
            std::exit(2);
        }
    }
    // Leaves a slow input room to finish and be reported as slow before it is killed: a limit of 5
    // raises killAfter to 50, while the default 1 leaves it at 20.
    options.killAfter = std::max(options.killAfter, 10 * options.timeLimit);
    return options;
}

/// Written by the child, read by the parent.
struct Shared
{
    // Stored before the read starts, so it still names the failing input once the child is dead.
    std::atomic<unsigned long long> current;
    std::atomic<long long> startedNanoseconds;    ///< wall clock; 0 between inputs
    std::atomic<long long> startedCpuNanoseconds; ///< the child's CPU clock
    std::atomic<unsigned long long> slowInputs;
    std::atomic<unsigned long long> leakReports;
    std::atomic<long long> slowestNanoseconds;
    std::atomic<unsigned long long> slowestIndex;
};

long long now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long nanoseconds(clockid_t clock)
{
    timespec time{};
    // A clock that cannot be read gives 0. The parent's CPU difference is then not positive, which
    // leaves the child to the wall-clock limit.
    if (clock_gettime(clock, &time) != 0)
        return 0;
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

/// CPU time the process has used; the time limits are measured in it.
long long cpuNow()
{
    return nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
}

bool leaksFound()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// Reads the inputs from `start` on and leaves with status 0. The parent takes any other end as a
// failure of the input in `shared.current`.
[[noreturn]] void runChild(const Reader& reader, const Options& options, Shared& shared,
                           unsigned long long start)
{
    // Readers that print their errors would flood the log.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0)
        dup2(devNull, STDOUT_FILENO);
    const long long limit = static_cast<long long>(options.timeLimit * 1e9);
    for (unsigned long long index = start; index < options.inputs; ++index) {
        // Made before the clocks are read, so the cost of mutation does not count against the
        // reader.
        const std::string input = makeInput(reader, options.seed, index);
        shared.current = index;
        const long long started = cpuNow();
        // Must be stored before the wall-clock start: a non-zero wall-clock start tells the parent
        // that an input is running, and it would otherwise subtract the previous input's CPU time.
        shared.startedCpuNanoseconds = started;
        shared.startedNanoseconds = now();
        reader.read(input);
        const long long elapsed = cpuNow() - started;
        // Zero stops the parent's timing, so a leak check or the making of the next input cannot
        // pass for a hang.
        shared.startedNanoseconds = 0;
        if (elapsed > shared.slowestNanoseconds) {
            shared.slowestNanoseconds = elapsed;
            shared.slowestIndex = index;
        }
        if (elapsed > limit) {
            ++shared.slowInputs;
            std::cerr << "fuzz " << reader.name << ": input " << index << " took "
                      << elapsed / 1000000 << " ms of CPU time\n";
        }
        // Goes by the index, not by how many inputs this child has read: the first check follows
        // input 1999 even if the child began at 1500. A report therefore covers a stretch of
        // inputs.
        if ((index + 1) % leakCheckInterval == 0 && leaksFound()) {
            ++shared.leakReports;
            std::cerr << "fuzz " << reader.name << ": leaks by input " << index << "\n";
        }
    }
    if (leaksFound()) {
        ++shared.leakReports;
        std::cerr << "fuzz " << reader.name << ": leaks by the last inputs\n";
    }
    // _exit flushes no stdio buffers and runs no static destructors or exit handlers, so the flush
    // is done by hand.
    std::fflush(stderr);
    _exit(0);
}

void saveInput(const Reader& reader, const Options& options, unsigned long long index,
               const char* kind)
{
    std::cerr << "fuzz " << reader.name << ": " << kind << " at input " << index
              << " (--seed=" << options.seed << ")\n";
    if (options.saveFolder.empty())
        return;
    const std::string path =
        options.saveFolder + "/" + reader.name + "-" + kind + "-" + std::to_string(index);
    // Rebuilt from the seed and index, since the child's copy died with it. The folder must exist,
    // because ofstream creates only the file.
    std::ofstream(path, std::ios::binary) << makeInput(reader, options.seed, index);
}

} // namespace

std::string makeInput(const Reader& reader, unsigned long long seed, unsigned long long index)
{
    return Mutator(reader, seed, index).input();
}

int run(int argc, char** argv, const Reader& reader)
{
    const Options options = parseOptions(argc, argv);
    if (reader.seeds.empty()) {
        std::cerr << "fuzz " << reader.name << ": no seeds\n";
        return 2;
    }
    // Shared pages stay common to both processes after fork. In ordinary memory the child's writes
    // would stay in its own copy.
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return 2;
    auto* shared = new (memory) Shared{};
    unsigned long long crashes = 0;
    unsigned long long killed = 0;
    const auto began = std::chrono::steady_clock::now();
    for (unsigned long long start = 0; start < options.inputs;) {
        // Set before the fork, so a child that dies before its first input is charged to `start`
        // and the loop still advances. The cleared time keeps a dead child's start from counting
        // against the new one.
        shared->current = start;
        shared->startedNanoseconds = 0;
        // Output still buffered here would be copied into the child and could be printed twice.
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0)
            return 2;
        if (child == 0)
            runChild(reader, options, *shared, start);
        clockid_t childClock{};
        const bool childClockKnown = clock_getcpuclockid(child, &childClock) == 0;
        const auto killAfter = static_cast<long long>(options.killAfter * 1e9);
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(child, &status, WNOHANG);
            if (done == child)
                break;
            const long long started = shared->startedNanoseconds;
            const long long cpuStarted = shared->startedCpuNanoseconds;
            const long long wall = started == 0 ? 0 : now() - started;
            const long long cpu =
                started == 0 || !childClockKnown ? wall : nanoseconds(childClock) - cpuStarted;
            // CPU time catches a busy loop and wall time a child that only waits: by default 20 s
            // and 200 s. Without the child's clock, `cpu` equals `wall` and the shorter limit
            // applies to both.
            if (cpu > killAfter || wall > static_cast<long long>(wallFactor * killAfter)) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                // Replaces the status left by SIGKILL, which would otherwise be counted as a
                // crash.
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (status == 0)
            break;
        const unsigned long long index = shared->current;
        if (status == -1) {
            ++killed;
            saveInput(reader, options, index, "hang");
        } else {
            ++crashes;
            saveInput(reader, options, index, "crash");
        }
        start = index + 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The child counts a slow input only after its read returns, so a read that was cut off counts
    // in `killed` alone.
    const unsigned long long hangs = killed + shared->slowInputs;
    std::cout << "fuzz " << reader.name << ": inputs " << options.inputs << ", crashes " << crashes
              << ", hangs " << hangs << " (over " << options.timeLimit
              << " s of CPU time), leak reports " << shared->leakReports << ", slowest "
              << shared->slowestNanoseconds / 1000000 << " ms (input " << shared->slowestIndex
              << "), " << static_cast<int>(seconds) << " s, seed " << options.seed << std::endl;
    return crashes + hangs + shared->leakReports == 0 ? 0 : 1;
}

std::vector<std::string> sdRecords(const std::string& path, std::size_t limit)
{
    std::ifstream input(path);
    std::stringstream buffer;
    buffer << input.rdbuf();
    const std::string text = buffer.str();
    std::vector<std::string> records;
    std::size_t start = 0;
    // Steps over the five characters of the delimiter, which stay with their record. Text after
    // the last delimiter is dropped: "A$$$$\nB" gives only "A$$$$\n".
    for (std::size_t end;
         records.size() < limit && (end = text.find("$$$$\n", start)) != std::string::npos;
         start = end + 5)
        records.push_back(text.substr(start, end + 5 - start));
    return records;
}

std::vector<std::string> firstFields(const std::string& path, std::size_t limit)
{
    std::ifstream input(path);
    std::vector<std::string> fields;
    std::string line;
    while (fields.size() < limit && std::getline(input, line)) {
        std::istringstream words(line);
        std::string first;
        // Blank lines and lines starting with # are passed over and do not count towards the
        // limit.
        if (words >> first && first[0] != '#')
            fields.push_back(first);
    }
    return fields;
}

} // namespace fuzz
