/*
 * Turns quillon-cli's argument list into a TCliOptions. One pass over the arguments sorts them
 * into folders, on-off switches and --name=value options, writing most settings straight into
 * o.input, o.filter and o's own fields, while folders, include and exclude texts and the marking
 * and link options wait in locals. After the pass, checks that involve several options run in a
 * fixed order, then folders, filter texts and the picture preset are applied. Every failure leaves
 * a message in error and returns false, with o possibly filled in part; --help ends parsing
 * without those checks.
 */
#include "cli/CliOptions.h"

#include "platform/FileSystem.h"
#include "platform/PathUtil.h"

#include <charconv>
#include <cstdint>

// Help text; the ranges it states (percentages 60 to 100, points 0 to 10, max up to 255 characters
// for a name length) are the ones enforced by the parser below.
const char* const CliUsage =
    "Usage: quillon-cli [options] FOLDER [FOLDER2]\n"
    "Finds duplicate and similar files below FOLDER (and FOLDER2).\n"
    "\n"
    "  --contents[=PCT] | --no-contents   compare contents (default on; PCT 60 to 100,\n"
    "                                     default 100)\n"
    "  --pixels                           compare the contents of pictures by their pixels;\n"
    "                                     without --include only picture files (jpg jpeg jpe\n"
    "                                     gif bmp tif tiff png) are searched, and without a\n"
    "                                     --contents percentage the minimum is 80\n"
    "  --names[=PCT]                      compare names (default off; PCT 60 to 100,\n"
    "                                     default 100)\n"
    "  --diff-ext                         names may have different extensions\n"
    "  --same-size                        names only match with identical sizes\n"
    "  --name-length=N                    compare only the first N characters of names\n"
    "  --scope=all|folders|bases          which pairs count (default all); bases needs two\n"
    "                                     folders and becomes folders when the second is\n"
    "                                     dropped\n"
    "  --certain=FILE                     find the twins of one file\n"
    "  --max=N                            maximum duplicates, 0 = no limit (default 1000)\n"
    "  --no-subfolders                    do not search subfolders\n"
    "  --no-incl100                       leave identical files out of a similarity search\n"
    "  --include=\"jpg png\"                only these extensions\n"
    "  --exclude=\"tmp\"                    not these extensions (without --include)\n"
    "  --never=\"exe dll\"                  never these extensions (default exe dll com drv vxd\n"
    "                                     386 ocx sys inf ini lnk)\n"
    "  --min-kb=N  --max-kb=N             size range in KB (--max-kb=0: no upper bound)\n"
    "  --format=text|csv|json|xls         output format (default text); xls is a worksheet\n"
    "                                     and needs --output\n"
    "  --output=FILE                      write the results to FILE instead of standard\n"
    "                                     output (replaced whole, or left as it was)\n"
    "  -0, --null                         text format for scripts: each path ends in a NUL\n"
    "                                     byte, each block in one more\n"
    "  --quiet                            no progress, status or warnings on standard error;\n"
    "                                     errors are still shown\n"
    "  --yes                              answer questions with yes\n"
    "  -h, --help                         show this text\n"
    "\n"
    "Marking and removing (without --remove the output shows each file as delete\n"
    "or keep; no block ever has all its files marked):\n"
    "  --select=folders                   mark by folder, with\n"
    "    --delete-folder=DIR              marks the files in DIR and its subfolders\n"
    "    --keep-folder=DIR                files in DIR and its subfolders are kept;\n"
    "                                     both repeatable, the deepest folder given\n"
    "                                     decides, kept wins for the same folder\n"
    "  --select=properties                in each block keep the best file by points\n"
    "    --age=older|younger[:P]          delete the older or younger files\n"
    "    --size=smaller|larger[:P]        delete the smaller or larger files\n"
    "    --depth=upper|deeper[:P]         delete the files higher up or deeper down\n"
    "    --copy-name[:P]                  delete names that look like copies\n"
    "                                     P = points 0 to 10; without any of these\n"
    "                                     --age=older:5 --size=smaller:3 --copy-name:1\n"
    "  --remove=trash|direct|move         remove the marked files: to the trash,\n"
    "                                     deleted, or moved below a folder \"quilloned\"\n"
    "                                     on their file system; never asks: a file the\n"
    "                                     trash refuses is kept\n"
    "    --shortcuts                      leave NAME.lnk, a link to the kept file\n"
    "    --link=hard                      the name becomes a hard link to the kept file\n"
    "    --dry-run                        only show what would be removed\n"
    "\n"
    "A name that begins with - is read as a folder after --.\n"
    "Exit status: 0 done (or limit reached; with --remove: every marked file\n"
    "removed), 1 the search or the removal was refused or failed (also when the\n"
    "results could not be written), 2 bad arguments, 3 some marked files were kept\n"
    "or links not made, 130 interrupted.\n";

namespace {

// The largest size bound whose bytes still fit a signed 64-bit value.
constexpr int64_t LargestKb = INT64_MAX / 1024;

// Accepts only a whole, non-negative decimal that fills the text: "12x" and " 12" fail because
// from_chars must reach the end, "+5" fails because from_chars takes no plus sign, "-5" parses but
// is refused, and a value beyond int64 gives result_out_of_range and fails.
bool ParseNumber(std::string_view text, int64_t& value) {
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && value >= 0;
}

// The range the start page takes; anything else is refused, not moved into it.
bool ParsePercentArg(std::string_view text, std::string& out) {
    // A trailing % is optional: "85%" and "85" both become "85%", while "59" and "101" are refused
    // with out left unchanged.
    std::string_view t = text;
    if (!t.empty() && t.back() == '%') t.remove_suffix(1);
    int64_t v = 0;
    if (!ParseNumber(t, v) || v < 60 || v > 100) return false;
    out = std::to_string(v) + "%";
    return true;
}

// "older:5": which of the two directions (1 or 2) and the points, which keep
// their default when left out.
bool ParseRule(std::string_view text, std::string_view first, std::string_view second, int& rule, int& points) {
    // "older:5" gives colon 5, direction "older", rule 1, points 5; without a colon, substr up to
    // npos takes the whole text and points stays at what the caller set; "older:" and "older:11"
    // fail on the number.
    const std::size_t colon = text.find(':');
    const std::string_view direction = text.substr(0, colon);
    if (direction == first) rule = 1;
    else if (direction == second) rule = 2;
    else return false;
    if (colon == std::string_view::npos) return true;
    int64_t n = 0;
    if (!ParseNumber(text.substr(colon + 1), n) || n > 10) return false;
    points = static_cast<int>(n);
    return true;
}

// Resolved by the file system as the base folders are, so that the keys compare
// equal to the folders of the found files.
bool FolderKey(const std::string& text, std::string& key) {
    // The folder must exist as a directory when the command line is read; the key is built from
    // the canonical path after IncludeTrailingDelim, as the base folders are.
    const std::string canonical = platform::CanonicalPath(text);
    platform::TDirEntry e;
    if (canonical.empty() || !platform::StatPath(canonical, e) || e.kind != platform::EntryKind::Directory)
        return false;
    key = platform::PathKey(platform::IncludeTrailingDelim(canonical));
    return true;
}

// Options that only mean something together with others, and those that
// exclude each other.
bool CheckSelection(TCliOptions& o, bool criterionGiven, const TPropertyCriteria& given, bool shortcuts, bool hardLink,
                    std::string& error) {
    // One else-if chain, so only the first problem in this order is reported. With both folder
    // lists given but no --select=folders, --delete-folder is named; --keep-folder alone is named
    // only when no delete folder was given. --select=folders with only keep folders is refused,
    // and criteria whose points make given.AnyActive() false are refused too.
    if (o.select != SelectionKind::Folders && !(o.deleteFolders.empty() && o.keepFolders.empty()))
        error =
            (o.deleteFolders.empty() ? "--keep-folder" : "--delete-folder") + std::string(" needs --select=folders");
    else if (o.select == SelectionKind::Folders && o.deleteFolders.empty())
        error = "--select=folders needs at least one --delete-folder=DIR";
    else if (o.select != SelectionKind::Properties && criterionGiven)
        error = "--age, --size, --depth and --copy-name need --select=properties";
    else if (o.select == SelectionKind::Properties && criterionGiven && !given.AnyActive())
        error = "--select=properties needs a criterion with points above 0";
    else if (!o.remove && (shortcuts || hardLink || o.dryRun))
        error = std::string(shortcuts ? "--shortcuts" : hardLink ? "--link" : "--dry-run") + " needs --remove";
    else if (shortcuts && hardLink) error = "--shortcuts and --link=hard exclude each other";
    else if (o.remove && o.select == SelectionKind::None)
        error = "--remove needs --select=folders or --select=properties: nothing is marked otherwise";
    else if (o.select != SelectionKind::None && o.format != OutputFormat::Text &&
             o.format != OutputFormat::NullSeparated && o.format != OutputFormat::Json)
        error = std::string(o.remove ? "--remove" : "--select") + " goes with the text and json formats only";
    // Nothing in o is changed here unless every check passed.
    if (!error.empty()) return false;
    // Only criteria given on the command line replace o.criteria; without any, o.criteria keeps
    // its value.
    if (criterionGiven) o.criteria = given;
    // --shortcuts maps to symbolic links, --link=hard to hard links; both together were refused
    // above.
    o.link = shortcuts ? LinkKind::Symbolic : hardLink ? LinkKind::Hard : LinkKind::None;
    return true;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, TCliOptions& o, std::string& error) {
    std::vector<std::string> folders;
    std::string include, exclude;
    bool contentsPercentGiven = false;
    // Alias, so the search settings below are written straight into o.input.
    TSearchInput& in = o.input;
    // Which options of marking and removal were given, for the checks at the end.
    bool criterionGiven = false, shortcuts = false, hardLink = false;
    // Age and size start as None and copy names off, so only criteria named on the command line
    // count.
    TPropertyCriteria given;
    given.age = AgeRule::None;
    given.size = SizeRule::None;
    given.copyNames = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every argument after "--" is a folder, even one that begins with '-'.
        if (a == "--") {
            for (++i; i < args.size(); ++i) folders.push_back(args[i]);
            break;
        }
        // A lone "-" or any argument without a leading '-' is a folder.
        if (a.size() < 2 || a.front() != '-') {
            folders.push_back(a);
            continue;
        }
        // The only two short options; -0 sets the same flag as --null.
        if (a == "-0" || a == "-h") {
            (a == "-0" ? o.nullSeparated : o.help) = true;
            continue;
        }
        // Any other single-dash argument, such as "-x", is refused.
        if (a.compare(0, 2, "--") != 0) {
            error = "unknown option " + a + " (for a folder of that name, put -- before it)";
            return false;
        }
        // --copy-name:P takes its points after a colon, like the other criteria.
        std::string arg = a;
        // "--copy-name" is 11 characters, so index 11 is the colon; turning it into '=' lets
        // "--copy-name:3" go through the same split as "--copy-name=3".
        if (arg.rfind("--copy-name:", 0) == 0) arg[11] = '=';
        const auto eq = arg.find('=');
        // "--max=10" gives eq 5, name "max" and value "10"; "--max" gives name "max" and no value;
        // "--max=" has a value that is empty, which the number check then refuses.
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const bool hasValue = eq != std::string::npos;
        const std::string value = hasValue ? arg.substr(eq + 1) : std::string();
        // Both helpers set error and return false when the value is missing or unwanted; callers
        // return false at once.
        auto needsValue = [&]() {
            if (!hasValue) error = "option --" + name + " needs a value";
            return hasValue;
        };
        auto noValue = [&]() {
            if (hasValue) error = "option --" + name + " takes no value";
            return !hasValue;
        };
        int64_t n = 0;
        // Switches without a value: name and the setting they turn on or off.
        const struct {
            const char* name;
            bool* target;
            bool value;
        } switches[] = {{"no-contents", &in.compareContents, false},
                        {"diff-ext", &in.diffExts, true},
                        {"same-size", &in.identSize, true},
                        {"no-subfolders", &in.includeSubfolders, false},
                        {"no-incl100", &in.includeIdentical, false},
                        {"quiet", &o.quiet, true},
                        {"null", &o.nullSeparated, true},
                        {"yes", &o.yes, true},
                        {"shortcuts", &shortcuts, true},
                        {"dry-run", &o.dryRun, true}};
        bool isSwitch = false;
        // The names in the table all differ, so at most one entry matches; a value after a switch,
        // such as "--quiet=1", is refused.
        for (const auto& sw : switches) {
            if (name != sw.name) continue;
            if (!noValue()) return false;
            *sw.target = sw.value;
            isSwitch = true;
        }
        if (isSwitch) continue;
        if (name == "contents") {
            // Turns contents on even without a value, so a later --no-contents still wins and an
            // earlier one is undone.
            in.compareContents = true;
            if (hasValue && !ParsePercentArg(value, in.percentText)) {
                error = "--contents needs a percentage from 60 to 100";
                return false;
            }
            // Sticky: once a percentage was given, the 80 % picture default below is not applied,
            // even if a later --contents has none.
            contentsPercentGiven = contentsPercentGiven || hasValue;
        } else if (name == "pixels") {
            if (!noValue()) return false;
            // Only marks pictures; its conflict with --no-contents and the preset are handled
            // after the loop.
            o.filter.images = true;
        } else if (name == "names") {
            in.compareNames = true;
            if (hasValue && !ParsePercentArg(value, in.namePercentText)) {
                error = "--names needs a percentage from 60 to 100";
                return false;
            }
        } else if (name == "name-length") {
            if (!needsValue()) return false;
            // 0 to 255, which fits the uint8_t field.
            if (!ParseNumber(value, n) || n > 255) {
                error = "--name-length needs a number from 0 to 255";
                return false;
            }
            in.nameLength = static_cast<uint8_t>(n);
        } else if (name == "scope") {
            if (!needsValue()) return false;
            if (value == "all") in.scope = SearchScope::AllFiles;
            else if (value == "folders") in.scope = SearchScope::DifferentFolders;
            else if (value == "bases") in.scope = SearchScope::DifferentBaseFolders;
            else {
                error = "--scope must be all, folders or bases";
                return false;
            }
        } else if (name == "certain") {
            if (!needsValue()) return false;
            // Allows a run without folders, as checked after the loop.
            in.certainFileChecked = true;
            std::string file = value;
            platform::TDirEntry e;
            // A bare name that is a file here is meant from the working folder; one that
            // is not stays a name (a search by name may look for it). Paths are resolved
            // by the check through the file system, never as text.
            if (file.find('/') == std::string::npos && platform::StatPath(file, e)) file = "./" + file;
            in.certainFileText = file;
        } else if (name == "max") {
            if (!needsValue()) return false;
            // Bounded by INT32_MAX, and stored back as text, so "007" becomes "7".
            if (!ParseNumber(value, n) || n > INT32_MAX) {
                error = "--max needs a number (0 = no limit)";
                return false;
            }
            in.maxFilesText = std::to_string(n);
        } else if (name == "include") {
            if (!needsValue()) return false;
            // Kept until after the loop and applied with the exclude text in one call; a later
            // --include replaces an earlier one.
            include = value;
        } else if (name == "exclude") {
            if (!needsValue()) return false;
            exclude = value;
        } else if (name == "never") {
            if (!needsValue()) return false;
            o.filter.SetNeverText(value);
        } else if (name == "min-kb" || name == "max-kb") {
            if (!needsValue()) return false;
            // The bound keeps kb times 1024 inside int64; --max-kb=0 is stored as FilterNoMaxKb.
            if (!ParseNumber(value, n) || n > LargestKb) {
                error = "--" + name + " needs a number of KB from 0 to " + std::to_string(LargestKb);
                return false;
            }
            if (name == "min-kb") o.filter.minKb = n;
            else o.filter.maxKb = n == 0 ? FilterNoMaxKb : n; // 0: no upper bound
        } else if (name == "format") {
            if (!needsValue()) return false;
            if (value == "text") o.format = OutputFormat::Text;
            else if (value == "csv") o.format = OutputFormat::Csv;
            else if (value == "json") o.format = OutputFormat::Json;
            else if (value == "xls") o.format = OutputFormat::Xls;
            else {
                error = "--format must be text, csv, json or xls";
                return false;
            }
        } else if (name == "output") {
            if (!needsValue()) return false;
            // "--output=" has a value, but an empty one, so it needs its own check.
            if (value.empty()) {
                error = "--output needs a file name";
                return false;
            }
            o.outputFile = value;
        } else if (name == "select") {
            if (!needsValue()) return false;
            if (value == "folders") o.select = SelectionKind::Folders;
            else if (value == "properties") o.select = SelectionKind::Properties;
            else {
                error = "--select must be folders or properties";
                return false;
            }
        } else if (name == "delete-folder" || name == "keep-folder") {
            if (!needsValue()) return false;
            std::string key;
            // Repeated folders accumulate in order; a path that is not an existing directory is
            // refused.
            if (!FolderKey(value, key)) {
                error = "--" + name + ": " + value + " is not a folder";
                return false;
            }
            (name == "delete-folder" ? o.deleteFolders : o.keepFolders).push_back(key);
        } else if (name == "age" || name == "size" || name == "depth") {
            if (!needsValue()) return false;
            // Points go back to the default on each occurrence, so "--age=older:2 --age=younger"
            // ends with younger at the default points; the rule number 1 or 2 is cast straight to
            // the enum.
            const TPropertyCriteria defaults;
            int rule = 0;
            bool ok = false;
            if (name == "age") {
                given.agePoints = defaults.agePoints;
                ok = ParseRule(value, "older", "younger", rule, given.agePoints);
                given.age = static_cast<AgeRule>(rule);
            } else if (name == "size") {
                given.sizePoints = defaults.sizePoints;
                ok = ParseRule(value, "smaller", "larger", rule, given.sizePoints);
                given.size = static_cast<SizeRule>(rule);
            } else {
                given.depthPoints = defaults.depthPoints;
                ok = ParseRule(value, "upper", "deeper", rule, given.depthPoints);
                given.depth = static_cast<DepthRule>(rule);
            }
            if (!ok) {
                error = name == "age"    ? "--age must be older or younger, with :POINTS from 0 to 10 if given"
                        : name == "size" ? "--size must be smaller or larger, with :POINTS from 0 to 10 if given"
                                         : "--depth must be upper or deeper, with :POINTS from 0 to 10 if given";
                return false;
            }
            criterionGiven = true;
        } else if (name == "copy-name") {
            // Without a value the default points apply; "--copy-name:0" through ":10" set them.
            given.copyNames = true;
            given.copyNamePoints = TPropertyCriteria().copyNamePoints;
            if (hasValue && (!ParseNumber(value, n) || n > 10)) {
                error = "--copy-name takes :POINTS from 0 to 10";
                return false;
            }
            if (hasValue) given.copyNamePoints = static_cast<int>(n);
            criterionGiven = true;
        } else if (name == "remove") {
            if (!needsValue()) return false;
            if (value == "trash") o.remove = RemovalMode::Trash;
            else if (value == "direct") o.remove = RemovalMode::Direct;
            else if (value == "move") o.remove = RemovalMode::MoveToQuilloned;
            else {
                error = "--remove must be trash, direct or move";
                return false;
            }
        } else if (name == "link") {
            if (!needsValue()) return false;
            // Only "hard" is accepted; symbolic links come from --shortcuts.
            if (value != "hard") {
                error = "--link must be hard (for symbolic links use --shortcuts)";
                return false;
            }
            hardLink = true;
        } else if (name == "help") {
            o.help = true;
        } else {
            error = "unknown option " + a;
            return false;
        }
        // Catches any branch that left an error without returning.
        if (!error.empty()) return false;
    }
    // --help skips every check below, so it succeeds even with conflicting options.
    if (o.help) return true;
    // --min-kb=10 --max-kb=5 is refused; --min-kb=10 --max-kb=0 passes, as 0 means no upper bound.
    if (o.filter.maxKb != FilterNoMaxKb && o.filter.minKb > o.filter.maxKb) {
        error = "--min-kb is larger than --max-kb";
        return false;
    }
    // --null needs the text format, which then becomes NullSeparated before CheckSelection, which
    // accepts that format.
    if (o.nullSeparated) {
        if (o.format != OutputFormat::Text) {
            error = "--null goes with the text format only";
            return false;
        }
        o.format = OutputFormat::NullSeparated;
    }
    if (o.format == OutputFormat::Xls && o.outputFile.empty()) {
        error = "--format=xls needs --output=FILE";
        return false;
    }
    if (!o.outputFile.empty() && o.remove) {
        error = "--output writes the list of results and cannot go with --remove";
        return false;
    }
    // Runs after the output format is final, since it checks the format.
    if (!CheckSelection(o, criterionGiven, given, shortcuts, hardLink, error)) return false;
    // A certain file allows a search without folders.
    if (folders.empty() && !in.certainFileChecked) {
        error = "no folder given";
        return false;
    }
    if (folders.size() > 2) {
        error = "at most two folders can be given";
        return false;
    }
    // Only two folders, one per base, make this scope possible.
    if (in.scope == SearchScope::DifferentBaseFolders && folders.size() < 2) {
        error = "--scope=bases needs two folders";
        return false;
    }
    if (!folders.empty()) in.folder1 = folders[0];
    if (folders.size() == 2) {
        in.folder2 = folders[1];
        in.folderTwoChecked = true;
    }
    // Applied after the loop, so the order of --include and --exclude on the command line does not
    // matter.
    o.filter.SetTexts(include, exclude);
    if (o.filter.images) {
        // Pixel comparison works on contents, so --no-contents, wherever it stood, refuses
        // --pixels.
        if (!in.compareContents) {
            error = "--pixels compares contents and cannot go with --no-contents";
            return false;
        }
        // As the window does when pictures are chosen: the picture extensions
        // become the wanted list, and a search at 100 % becomes one at 80 %.
        o.filter.UseImagePreset();
        // Only when no --contents=PCT was given: "--contents=100 --pixels" stays at 100 %.
        if (!contentsPercentGiven) in.percentText = "80%";
    }
    // The search input learns of pictures from the filter's final state.
    in.images = o.filter.images;
    return true;
}
