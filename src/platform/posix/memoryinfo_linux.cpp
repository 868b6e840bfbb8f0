/*
 * Works out how much memory the process can still get on Linux, as the smallest of several limits.
 * availableBytes() combines the machine's free memory, the address space limit and the room left
 * in the process's cgroups, read anew from /proc and /sys on each call. A source that cannot be
 * read yields kUnknown, which least() passes over, so one missing file does not spoil the rest.
 */
#include "platform/memoryinfo.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace memoryinfo {
namespace {

constexpr std::int64_t kUnknown = -1;

// The number after "key" in a /proc or cgroup file ("MemAvailable:").
std::int64_t numberAfter(const std::string &path, const std::string &key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // The key must start the line and is matched as a plain prefix, so callers include the
        // character that ends the name, a colon or a space.
        if (line.compare(0, key.size(), key) == 0) {
            std::istringstream rest(line.substr(key.size()));
            std::int64_t value;
            if (rest >> value)
                return value;
        }
    }
    return kUnknown;
}

// A cgroup file's one number; kUnknown for "max" or a missing file.
std::int64_t fileNumber(const std::string &path)
{
    std::ifstream file(path);
    std::int64_t value;
    if (file >> value)
        return value;
    return kUnknown;
}

std::int64_t least(std::int64_t a, std::int64_t b)
{
    // kUnknown is -1 and would win a plain min, so it is sorted out first.
    if (a == kUnknown)
        return b;
    if (b == kUnknown)
        return a;
    return std::min(a, b);
}

std::int64_t freeOfMachine()
{
    const std::int64_t kilobytes = numberAfter("/proc/meminfo", "MemAvailable:");
    // The file counts in kilobytes. Multiplying kUnknown would give -1024, which least() would
    // take for a real figure.
    return kilobytes == kUnknown ? kUnknown : kilobytes * 1024;
}

// RLIMIT_AS less what is mapped: beyond it allocations fail.
std::int64_t freeOfAddressSpace()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnknown;
    const std::int64_t mappedKilobytes = numberAfter("/proc/self/status", "VmSize:");
    if (mappedKilobytes == kUnknown)
        return kUnknown;
    return std::max<std::int64_t>(0, std::int64_t(limit.rlim_cur) - mappedKilobytes * 1024);
}

// The process's cgroup path under "controller" (v1), or in the unified
// hierarchy ("0::", v2) when controller is empty.
std::string cgroupPath(const std::string &controller)
{
    std::ifstream file("/proc/self/cgroup");
    std::string line;
    while (std::getline(file, line)) {
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // Lines read "id:controllers:path". For "memory", the line "4:cpu,memory:/a" matches
        // because ",cpu,memory," contains ",memory,"; the added commas keep part of a longer name
        // from matching.
        const bool matches = controller.empty()
            ? line.compare(0, first, "0") == 0 && controllers.empty()
            : ("," + controllers + ",").find("," + controller + ",") != std::string::npos;
        if (matches)
            return line.substr(second + 1);
    }
    return std::string();
}

// The least room any cgroup up to the root leaves: limit less usage, with
// droppable file cache (inactive_file) counted as free.
std::int64_t freeOfCgroups(const std::string &root, std::string path, const char *limitFile, const char *usageFile,
                           const char *inactiveKey)
{
    std::int64_t room = kUnknown;
    while (!path.empty()) {
        const std::string dir = root + path;
        const std::int64_t limit = fileNumber(dir + "/" + limitFile);
        const std::int64_t usage = fileNumber(dir + "/" + usageFile);
        if (limit != kUnknown && usage != kUnknown) {
            // A missing key counts as no droppable cache, not as -1.
            const std::int64_t inactive = std::max<std::int64_t>(0, numberAfter(dir + "/memory.stat", inactiveKey));
            // With a limit of 1000, a usage of 900 and 300 inactive, 400 is left.
            room = least(room, std::max<std::int64_t>(0, limit - usage + inactive));
        }
        // Goes up one level at a time, since a parent's limit binds its children too: "/a/b",
        // "/a", "/", then empty, which ends the loop. The max keeps the slash of "/a", where rfind
        // gives 0.
        path = path == "/" ? std::string() : path.substr(0, std::max<std::size_t>(1, path.rfind('/')));
    }
    return room;
}

} // namespace

std::int64_t availableBytes()
{
    std::int64_t available = least(freeOfMachine(), freeOfAddressSpace());
    const std::string unified = cgroupPath(std::string());
    if (!unified.empty())
        available = least(available,
                          freeOfCgroups("/sys/fs/cgroup", unified, "memory.max", "memory.current", "inactive_file "));
    // Both hierarchies are asked, as a system may mount v1 and v2 side by side.
    const std::string memory = cgroupPath("memory");
    if (!memory.empty())
        available = least(available,
                          freeOfCgroups("/sys/fs/cgroup/memory", memory, "memory.limit_in_bytes",
                                        "memory.usage_in_bytes", "total_inactive_file "));
    return available;
}

bool fits(std::int64_t bytes, std::int64_t *available)
{
    *available = availableBytes();
    // When nothing is known, any size fits: the allocation itself has to tell.
    return *available == kUnknown || bytes <= *available;
}

} // namespace memoryinfo
