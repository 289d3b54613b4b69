// The purge of recording files named by path, and of a whole folder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "purge/purge_file.h"

namespace purge {

// Whether the file at path is a recording (opened for reading only, others may keep it open).
bool IsCycleFile(const std::string& path);

// Purges the recording at path (see PurgeOpenFile). The file is opened for exclusive reading and
// writing, else kNotExclusive (or the lease cause). Its journal ("<name>.---.journal") is written
// and synced first; then, while it is rewritten, its name ends in "---" instead of its last three
// characters: a crash, a kill or a power cut in the middle leaves it under that name, never taken
// for a good recording, and the next run finishes it from the journal (ResumePurge). It gets its
// name back once the purge is complete and synced, and the journal goes. When the "---" name is
// already taken the file is left alone. pause runs after each read and write of the records and
// between the last steps. One file at a time: the crash handler knows the one being purged.
PurgeResult PurgeFile(const std::string& path, const std::function<void()>& pause);
PurgeResult PurgeFile(const std::string& path);

// The journal of the purge of the file whose "---" name is quarantine.
std::string JournalPathOf(const std::string& quarantine);

// Finishes the interrupted purge of the "---" file at path from its journal and gives the file
// its own name back (kPurged); or leaves it as it is: kNoJournal, kJournalDamaged, kChangedSince,
// kNameTaken (finished, but its own name exists), kNotExclusive and the lease causes.
PurgeResult ResumePurge(const std::string& path, const std::function<void()>& pause);
PurgeResult ResumePurge(const std::string& path);

// Why folder cannot be listed ("" when it can).
std::string FolderProblem(const std::string& folder);

// The line Purge prints on stderr for a file left for a reason worth telling, else "".
std::string SkipMessage(const std::string& path, PurgeResult r);

// Age in whole days, truncated toward zero, of a file created at `created`, seen at `now`.
int64_t AgeInDays(plat::FileTime now, plat::FileTime created);

// The names, in the order found, of the regular files at least minDays old.
std::vector<std::string> OldEnough(const std::vector<plat::FileInfo>& found, plat::FileTime now,
                                   int64_t minDays);

// First finishes every interrupted purge of folder ("*.---" files, whatever their age) with
// resume(folder + name), then purges every "*.cyc" file at least minDays old, in file-system
// order, with purgeFile(folder + name). folder ends with a path separator ('/' or '\'), which
// is added when missing (an empty folder is the current one). Results are not reported, except
// through say: a folder that cannot be read and the files SkipMessage has a line for.
using FileAction = std::function<PurgeResult(const std::string&)>;
void PurgeFolder(std::string folder, int64_t minDays, plat::FileTime now,
                 const FileAction& purgeFile, const FileAction& resume,
                 const std::function<void(const std::string&)>& say);
void PurgeFolder(std::string folder, int64_t minDays, plat::FileTime now,
                 const FileAction& purgeFile);

}  // namespace purge

namespace purge {

// For the crash handler (async-signal-safe): closes the recording being purged and, unless it
// already carries it, gives it its "---" name so that it is not retried.
void ReleaseRecordingAfterCrash();

// Installs the crash filter: on a crash the recording being purged is released as above, the
// crash record goes to stderr, and the process ends with exit code 128 + the signal number.
bool InstallPurgeCrashHandler();

}  // namespace purge
