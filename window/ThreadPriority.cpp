/*
 * Lower records the thread's I/O priority and nice value, then sets the I/O class to idle and the
 * nice value to 19; Restore puts back only what Lower changed. Each call does nothing when made
 * out of turn, so a second Lower acts only after a Restore.
 */
#include "window/ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr int IoprioWhoProcess = 1; // a single thread when given a thread id
// The I/O priority value is the class shifted left by 13, so the idle class gives 3 << 13 = 24576.
constexpr int IoprioClassShift = 13;
constexpr int IoprioClassIdle = 3;

int GetIoPrio(long tid) { return static_cast<int>(::syscall(SYS_ioprio_get, IoprioWhoProcess, tid)); }
bool SetIoPrio(long tid, int value) { return ::syscall(SYS_ioprio_set, IoprioWhoProcess, tid, value) == 0; }

// Whether the nice value could be brought back from 19 to `target` afterwards.
bool CanRaiseBackTo(int target) {
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_NICE, &lim) == 0 &&
        (lim.rlim_cur == RLIM_INFINITY || 20 - static_cast<int>(lim.rlim_cur) <= target))
        return true;
    return ::geteuid() == 0;
}
} // namespace

void TThreadPriority::Lower(long tid) {
    if (lowered_ || tid <= 0) return;
    tid_ = tid;
    oldIoPrio_ = GetIoPrio(tid);
    // A negative result means the read failed; the I/O priority is then left alone, and Restore
    // skips it too.
    if (oldIoPrio_ >= 0) SetIoPrio(tid, IoprioClassIdle << IoprioClassShift);
    // getpriority may legitimately return -1, so only errno tells a failure apart.
    errno = 0;
    oldNice_ = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    niceChanged_ = errno == 0 && oldNice_ < 19 && CanRaiseBackTo(oldNice_) &&
                   ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), 19) == 0;
    // Set even when nothing could be changed, so Lower stays inert until Restore.
    lowered_ = true;
}

void TThreadPriority::Restore() {
    if (!lowered_) return;
    if (oldIoPrio_ >= 0) SetIoPrio(tid_, oldIoPrio_);
    if (niceChanged_) ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid_), oldNice_);
    lowered_ = false;
    niceChanged_ = false;
}
