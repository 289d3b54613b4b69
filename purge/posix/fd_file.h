// A recording opened on Linux, read and written with pread/pwrite.
//
// Exclusive access stands in for the Windows open without sharing: after opening, the purge
// takes a write lease (fcntl F_SETLEASE, F_WRLCK). The kernel grants it only while no other
// open file of the inode exists anywhere (a recorder still writing, a viewer reading, a mapping),
// and while it is held any other process's open() of the file waits until the purge lets go,
// so nobody reads a half-rewritten file. A file that cannot be leased (another opener, a file
// system without leases, a file owned by another user without CAP_LEASE) is skipped untouched.
// If the purge ever took longer than /proc/sys/fs/lease-break-time with an opener waiting, the
// kernel would end the lease and let the opener in: it then finds the file under its "---" name
// until the purge completes.
#pragma once
#include <string>

#include "purge/random_file.h"

namespace purge {

class FdFile : public RandomFile {
 public:
  explicit FdFile(int fd) : fd_(fd) {}
  ~FdFile() override;
  FdFile(const FdFile&) = delete;
  FdFile& operator=(const FdFile&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Close();

  int64_t Size() override;
  bool ReadAt(int64_t offset, void* buf, size_t n) override;
  bool WriteAt(int64_t offset, const void* buf, size_t n) override;
  bool Truncate(int64_t size) override;
  bool Reserve(int64_t size) override;
  bool Sync() override;

 private:
  void StartWriteback(int64_t offset, size_t n);

  int fd_;
  // Bytes written one after the other whose writeback has not been started yet.
  int64_t unstartedFrom_ = 0, unstartedTo_ = 0;
};

// A regular file (not a link) opened for reading only; -1 on failure.
int OpenForReading(const std::string& nativePath);
// A regular file (not a link) opened for reading and writing under a write lease; -1 when it
// cannot be opened or leased, with the cause in *error (EAGAIN: another opener; EINVAL: a file
// system without leases; EACCES: not the file's owner).
int OpenExclusive(const std::string& nativePath, int* error = nullptr);
// A new journal file (never an existing one); an existing journal (not a link). -1 on failure.
int CreateJournal(const std::string& nativePath);
int OpenJournal(const std::string& nativePath);

}  // namespace purge
