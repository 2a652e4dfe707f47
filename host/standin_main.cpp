// tulo-standin: the stand-in host program. Loads plug-ins, runs script texts and files with their
// results echoed ("// Result:", "// Error:"), unloads the plug-ins and reports host faults.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "standin.h"
#include "tglobal.h"
#include "tunits.h"

namespace {

// kUsage follows every refusal on stderr (exit 2) and is the whole reply to --help on stdout (exit
// 0).
const char kUsage[] =
    "usage: tulo-standin [--plugin P]... [--answer T]... [--units] [--interactive] [--strict] [--progress]\n"
    "                    [-c CMDS] [SCRIPT]...\n"
    "       tulo-standin --judge-folder PATH\n"
    "  --plugin P     load plug-in P (a path, or a name on TULO_PLUG_IN_PATH)\n"
    "  --answer T     queue T as the answer of the next dialog: a button's label, or dismiss\n"
    "  --units        UI units inch, radians and 30 frames per second (default cm, degrees, 24)\n"
    "  --interactive  answer 0 to \"about -b\" (default: batch mode)\n"
    "  --strict       fail when any host fault was recorded\n"
    "  --progress     a line when each text or script starts, and one with its status and duration when it ends\n"
    "  -c CMDS        run script text; SCRIPT runs a script file; both in the order given.\n"
    "                 Each statement's result prints as a \"// Result:\" line, a failure as \"// Error:\",\n"
    "                 and so does each command a plug-in runs with its display on\n"
    "  --judge-folder PATH  nothing else: judge PATH as a folder to write in, as the walk to a plug-in\n"
    "                 judges its folders (no other user may rename what is put in it), making what is\n"
    "                 missing of it (0755); prints \"use: FOLDER\" (absolute, free of links; in a sticky\n"
    "                 folder others may write, a fresh one of its own made there, with a \"note:\" line),\n"
    "                 or, with status 1, \"why:\" and \"advice:\" lines, and \"folder:\" where the\n"
    "                 advice takes a folder's write away\n";

// What --answer takes: the button labels of the dialogs the plug-in shows, blanks included, and
// "dismiss" for a dialog closed without a button. Any other word would match no button and pass
// for the dialog's first.
const char* const kAnswers[] = {"Ok",       "Yes",          "No",       "Import",            "Export",
                                "Cancel",   " Unlock All ", " Unlock ", " Keep All Locked ", "dismiss"};

// The comparison is exact and case-sensitive, so "yes" is refused where "Yes" passes, and the
// labels with blanks must keep their blanks.
bool knownAnswer(const std::string& answer) {
    for (const char* known : kAnswers)
        if (answer == known) return true;
    return false;
}

// Before anything runs: a script answered with a misspelt word would go its other way unnoticed.
int refuseAnswer(const std::string& answer) {
    std::cerr << "tulo-standin: unknown answer \"" << answer << "\" for --answer; the answers are";
    // The test compares pointers, so only the first entry opens without a comma, giving "Ok",
    // "Yes", ... on one line.
    for (const char* known : kAnswers) std::cerr << (known == kAnswers[0] ? " \"" : ", \"") << known << "\"";
    std::cerr << "\n" << kUsage;
    // Status 2 marks a command line refused before any plug-in loads, the same status as an
    // unknown option.
    return 2;
}

// With text true, value is script text from -c; with text false, value is a path read when the job
// runs. source is e.g. "-c argument 2" or "script a.txt".
struct Job {
    bool text;
    std::string value;
    std::string source;  // how messages name it
};

// The start of a text as a progress line shows it: its first line, shortened.
std::string excerpt(const std::string& text) {
    constexpr std::size_t kMost = 72;
    std::string line = text.substr(0, text.find('\n'));
    // Example: "testEcho a\ntestEcho b" keeps "testEcho a", shorter than the text, so it becomes
    // "testEcho a ..."; a single 89-character line is cut to 72 characters and also gets " ...".
    bool cut = line.size() < text.size();
    if (line.size() > kMost) {
        line.resize(kMost);
        cut = true;
    }
    return cut ? line + " ..." : line;
}

std::string seconds(std::chrono::steady_clock::duration d) {
    char text[32];
    // The value is printed to three decimals, so a job of 0.0123 seconds shows as "0.012 s".
    std::snprintf(text, sizeof text, "%.3f s", std::chrono::duration<double>(d).count());
    return text;
}

// --judge-folder: the verdict as lines a script reads (a path holding a line break is refused).
int judgeFolder(const std::string& path) {
    // A non-empty folder is the sign of acceptance: "use:" (and "note:") with status 0; otherwise
    // "why:", "advice:" and maybe "folder:" with status 1, all on stdout.
    const standin::FolderJudgement judged = standin::judgeFolder(path);
    if (!judged.folder.empty()) {
        std::cout << "use: " << judged.folder << "\n";
        if (!judged.note.empty()) std::cout << "note: " << judged.note << "\n";
        return 0;
    }
    std::cout << "why: " << judged.why << "\nadvice: " << judged.advice << "\n";
    if (!judged.advisedFolder.empty()) std::cout << "folder: " << judged.advisedFolder << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> plugins;
    std::vector<Job> jobs;
    bool units = false, interactive = false, strict = false, progress = false;
    int texts = 0;
    // This is honoured only as the whole command line; anywhere else "--judge-folder" starts with
    // '-' and ends in the unknown-option branch, status 2.
    if (argc == 3 && std::string(argv[1]) == "--judge-folder") return judgeFolder(argv[2]);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // When an option that takes a value is last, more is false, so it falls through to the
        // unknown-or-incomplete branch.
        bool more = i + 1 < argc;
        if (a == "--plugin" && more) plugins.push_back(argv[++i]);
        else if (a == "--answer" && more) {
            // The word is checked before i advances, so a refused answer is never queued and
            // nothing has run yet.
            if (!knownAnswer(argv[i + 1])) return refuseAnswer(argv[i + 1]);
            standin::dialogs().push(argv[++i]);
        }
        else if (a == "--units") units = true;
        else if (a == "--interactive") interactive = true;
        else if (a == "--strict") strict = true;
        else if (a == "--progress") progress = true;
        else if (a == "-c" && more) jobs.push_back({true, argv[++i], "-c argument " + std::to_string(++texts)});
        else if (a == "--help" || a == "-h") return std::cout << kUsage, 0;
        else if (!a.empty() && a[0] != '-') jobs.push_back({false, a, "script " + a});
        else return std::cerr << "tulo-standin: unknown or incomplete option \"" << a << "\"\n" << kUsage, 2;
    }
    standin::setBatch(!interactive);
    if (units) standin::setUnits(TDistance::kInches, TAngle::kRadians, TTime::kNTSCFrame);
    // std::endl flushes each echoed line, keeping it in order with the unbuffered stderr when both
    // go to one file.
    standin::setEcho([](const std::string& line) { std::cout << line << std::endl; });
    standin::reportCrashes();

    bool ok = true;
    // Every plug-in is tried even after one fails, so each load error is reported; any failure
    // leaves ok false and no job runs.
    for (const std::string& p : plugins) {
        std::string error;
        if (!standin::loadPlugin(p, &error)) {
            std::cerr << "tulo-standin: " << error << "\n";
            ok = false;
        }
    }
    std::size_t done = 0;
    // ++done still runs after the failing job's body, so done ends one past it and jobs[done..]
    // are exactly those never started; after a plug-in failure done stays 0 and every job is
    // listed.
    for (; ok && done < jobs.size(); ++done) {
        const Job& job = jobs[done];
        // Progress goes to the stream the results go to, so that the two stay in order.
        const auto start = std::chrono::steady_clock::now();
        if (progress)
            std::cout << "// Progress: " << job.source << " started" << (job.text ? ": " + excerpt(job.value) : "")
                      << std::endl;
        std::string text = job.value;
        if (!job.text) {
            // The file is read whole in binary mode; a file that cannot be opened sets ok false
            // and stops the loop.
            std::ifstream in(job.value, std::ios::binary);
            std::stringstream s;
            if (in) s << in.rdbuf();
            if (!in) std::cerr << "tulo-standin: cannot read " << job.value << "\n";
            ok = static_cast<bool>(in);
            text = s.str();
        }
        // The script runs only when its file was read.
        if (ok && !standin::runProgramText(text, job.source)) ok = false;
        if (progress)
            std::cout << "// Progress: " << job.source << (ok ? " succeeded in " : " failed in ")
                      << seconds(std::chrono::steady_clock::now() - start) << std::endl;
    }
    if (done < jobs.size()) {
        std::cerr << "tulo-standin: not run after the failure:";
        for (std::size_t i = done; i < jobs.size(); ++i) std::cerr << (i > done ? "," : "") << " " << jobs[i].source;
        std::cerr << "\n";
    }
    std::string error;
    // This line is reached whatever failed before, so loaded plug-ins are unloaded even after a
    // failed job or load.
    if (!standin::unloadAllPlugins(&error)) {
        std::cerr << "tulo-standin: " << error << "\n";
        ok = false;
    }
    // Answers meant for dialogs that never came: the script and its answers disagree.
    std::vector<standin::DialogAnswer> unused = standin::dialogs().reportUnused();
    // Unused answers are printed here but do not by themselves change ok.
    if (!unused.empty()) {
        std::cerr << "tulo-standin: " << unused.size() << " --answer value(s) never used by a dialog:";
        for (const auto& a : unused) std::cerr << " \"" << a.text << "\"";
        std::cerr << "\n";
    }
    const auto& faults = standin::faults();
    for (const auto& f : faults) std::cerr << "// Host fault: " << f.kind << ": " << f.text << "\n";
    // Faults are printed in any case; only --strict lets them turn the exit status to 1.
    if (strict && !faults.empty()) ok = false;
    // Exit is 0 only when every plug-in loaded, every job was read and succeeded, the unload
    // succeeded, and, with --strict, no fault was recorded.
    return ok ? 0 : 1;
}
