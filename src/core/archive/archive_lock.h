#pragma once
// One archiver per archive: whichever program (tray, `brantovel-cli run`, the
// service, a copy tool) and whichever settings file serves or changes an
// archive holds the lock file kArchiveLockName at the archive folder's top.
// Listings, copies and verification leave that file out.
//
// Within one process the lock is shared: the tray's copy dialog takes the
// lock its own archiver holds. Another process finds it held and is refused
// with EArchiveBusy, which names the holder.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kArchiveLockName = ".brantovel.lock";

// The archive folder is served by another process.
class EArchiveBusy : public std::runtime_error {
  public:
    EArchiveBusy(const std::string& archiveDir, const std::string& holder);
};

class TArchiveLock {
  public:
    // Takes the lock of `archiveDir` (made when missing) for this process, or
    // shares the one this process already holds. `holder` says who takes it
    // (such as "brantovel-cli run"); it is kept in the lock file for the
    // message of those refused. Throws EArchiveBusy when another process holds
    // it, std::system_error when the lock file cannot be made or locked.
    static std::shared_ptr<TArchiveLock> Take(const std::string& archiveDir, std::string_view holder);

    // Takes the lock of every archive that holds `folder` (the folder itself or
    // one above it holding kArchiveLockName), for a copy that writes there: a
    // copy of a disk into an archive that another process serves is refused
    // with EArchiveBusy, as copy-sd is. A folder no archiver ever served has
    // no lock file and needs none.
    static std::vector<std::shared_ptr<TArchiveLock>> TakeEnclosing(const std::filesystem::path& folder,
                                                                    std::string_view holder);

    virtual ~TArchiveLock() = default;

  protected:
    TArchiveLock() = default;
};
