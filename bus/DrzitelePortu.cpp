/*
 * Finds which processes hold the given device nodes open by reading the fd links of every numeric
 * procfs directory and matching them against the nodes' resolved paths, without opening any
 * device. A node ends up Drzene with the first holder's name. Otherwise it is Volne when every
 * process could be listed, or Nezjisteno when one could not. Descriptors on ptmx are gathered per
 * process, so a pts node held by a process that also holds that pts's master is not counted.
 */
#include "bus/DrzitelePortu.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

namespace fs = std::filesystem;

namespace {

bool JenCislice(const std::string& s) {
    // An empty text is not a number.
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit((unsigned char)c); });
}

// The number of a pseudo-terminal's slave /dev/pts/<n>; -1 for another node.
long CisloPts(const fs::path& uzel) {
    const std::string n = uzel.filename().string();
    // "/dev/pts/3" gives 3; "/dev/ttyUSB0" or "/dev/pts/ptmx" gives -1.
    if (uzel.parent_path().filename() != "pts" || !JenCislice(n)) return -1;
    return std::stol(n);
}

// The slave number of a master descriptor (its fdinfo's "tty-index"); -1
// when it does not say.
long IndexMastra(const fs::path& fdinfo) {
    std::ifstream f(fdinfo);
    constexpr std::string_view kKlic = "tty-index:";
    for (std::string r; std::getline(f, r);)
        if (r.starts_with(kKlic)) {
            r.erase(0, kKlic.size());
            r.erase(0, r.find_first_not_of(" \t"));
            // A line "tty-index:\t3" gives 3.
            return JenCislice(r) ? std::stol(r) : -1;
        }
    return -1;
}

bool BezPrikazu(const fs::path& slozka) {
    std::ifstream f(slozka / "cmdline");
    // A file that cannot be opened counts as having a command line.
    return f && f.peek() == std::ifstream::traits_type::eof();
}

std::string Proces(const fs::path& slozka, const std::string& pid) {
    std::ifstream f(slozka / "comm");
    std::string jmeno;
    std::getline(f, jmeno);
    // "minicom (1234)", or only the pid when comm is empty or unreadable.
    return jmeno.empty() ? pid : jmeno + " (" + pid + ")";
}

} // namespace

std::vector<TDrzitelUzlu> DrziteleUzlu(const std::vector<std::string>& uzly,
                                       const std::string& proc) {
    std::vector<TDrzitelUzlu> out(uzly.size());
    // What a descriptor's link would say: the node's own path, links resolved.
    std::map<std::string, std::vector<size_t>> podleCesty;
    std::vector<long> pts(uzly.size());
    for (size_t i = 0; i < uzly.size(); ++i) {
        std::error_code ec;
        const fs::path c = fs::canonical(uzly[i], ec);
        // A node that cannot be resolved is matched by its path as given. Nodes naming one device
        // share a key, so each gets the holder.
        podleCesty[ec ? uzly[i] : c.string()].push_back(i);
        pts[i] = ec ? -1 : CisloPts(c);
    }
    bool uplne = true;
    std::error_code ec;
    // An error while listing procfs ends the walk and marks the answer incomplete.
    for (fs::directory_iterator it(proc, ec), konec; !ec && it != konec; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        // Entries such as "self" are not processes.
        if (!JenCislice(pid)) continue;
        std::error_code ecFd;
        fs::directory_iterator fd(it->path() / "fd", ecFd);
        if (ecFd) {
            // A process that ended meanwhile holds nothing, nor does a kernel
            // thread or a zombie (no command line); one that may not be
            // looked at might.
            if (ecFd.value() != ENOENT && ecFd.value() != ESRCH && !BezPrikazu(it->path()))
                uplne = false;
            continue;
        }
        std::vector<size_t> drzi;
        std::vector<long> mastri;
        for (; !ecFd && fd != fs::directory_iterator(); fd.increment(ecFd)) {
            std::error_code ecOdkaz;
            const fs::path cil = fs::read_symlink(fd->path(), ecOdkaz);
            if (ecOdkaz) continue; // closed meanwhile
            // A ptmx descriptor is a master, so its slave's number is recorded instead of being
            // matched against the nodes.
            if (cil.filename() == "ptmx") {
                mastri.push_back(IndexMastra(it->path() / "fdinfo" / fd->path().filename()));
                continue;
            }
            if (auto u = podleCesty.find(cil.string()); u != podleCesty.end())
                drzi.insert(drzi.end(), u->second.begin(), u->second.end());
        }
        // A listing cut short may have hidden more descriptors.
        if (ecFd) uplne = false;
        for (size_t i : drzi) {
            // The first holder found is kept.
            if (out[i].Stav == TDrzeni::Drzene) continue;
            // A process holding both ends of a pts is the line's other side.
            if (pts[i] >= 0 && std::find(mastri.begin(), mastri.end(), pts[i]) != mastri.end())
                continue;
            out[i].Stav = TDrzeni::Drzene;
            out[i].Kdo = Proces(it->path(), pid);
        }
    }
    if (ec) uplne = false;
    for (TDrzitelUzlu& d : out)
        if (d.Stav != TDrzeni::Drzene) d.Stav = uplne ? TDrzeni::Volne : TDrzeni::Nezjisteno;
    return out;
}
