// The steps of a staged output, the same on every system: the target's checks, the staging entry
// taken over from a killed run, and the rename or the swap of an earlier folder into place.
#include "files/staged_output.h"

#include <optional>
#include <vector>

#include "files/staging_calls.h"

namespace outro {

namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 3;  // a stale staging entry removed, or one that vanished, is tried again

// The target without trailing separators, so that "D/" names the folder D.
fs::path plain(const fs::path& target) {
  std::string text = target.string();
  while (text.size() > 1 && (text.back() == '/' || text.back() == fs::path::preferred_separator)) text.pop_back();
  return text;
}

fs::path folder_of(const fs::path& target) { return target.parent_path().empty() ? "." : target.parent_path(); }

// The folder the target is in, open; the target must name an entry of its own in it.
HostResult<UniqueFd> open_parent(const fs::path& target) {
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    return HostError{target.string() + " names no file or folder of its own; give one inside it"};
  }
  return staging::open_target_folder(folder_of(target), target);
}

// The first entry of the folder `fd` that is not a regular file `earlier` recognises, described.
std::optional<std::string> foreign_entry(int fd, EarlierOutput earlier) {
  const std::optional<std::vector<staging::Entry>> entries = staging::entries_in(fd);
  if (!entries) return "entries that cannot be listed";
  for (const staging::Entry& entry : *entries) {
    if (entry.kind == staging::EntryKind::link) return entry.name + ", " + std::string(staging::link_words());
    if (entry.kind != staging::EntryKind::file || !earlier(fd, entry.name)) {
      return entry.name + ", which no earlier run wrote";
    }
  }
  return std::nullopt;
}

HostStatus check_entry(int parent, const std::string& name, const fs::path& target, OutputKind kind,
                       EarlierOutput earlier) {
  const HostResult<staging::EntryKind> entry = staging::look_at(parent, name, target);
  if (!entry) return entry.error();
  if (*entry == staging::EntryKind::absent) return {};
  if (*entry == staging::EntryKind::link) {
    return HostError{target.string() + " is " + std::string(staging::link_words()) +
                     "; name the file or folder itself"};
  }
  const bool folder = *entry == staging::EntryKind::folder;
  if (kind == OutputKind::file) {
    if (folder) return HostError{target.string() + " is a folder"};
    return {};
  }
  if (!folder) return HostError{target.string() + " is not a folder"};
  const HostResult<UniqueFd> listing = staging::open_listing(parent, name, target);
  if (!listing) return listing.error();
  if (const auto foreign = foreign_entry(listing->get(), earlier)) {
    return HostError{target.string() + " holds " + *foreign + "; give a new or empty folder"};
  }
  return {};
}

HostError busy(const fs::path& target) {
  return HostError{"another run is writing " + target.string() + "; try again when it has ended"};
}

}  // namespace

HostStatus StagedOutput::check_target(const fs::path& target, OutputKind kind, EarlierOutput earlier) {
  const fs::path place = plain(target);
  HostResult<UniqueFd> parent = open_parent(place);
  if (!parent) return parent.error();
  return check_entry(parent->get(), place.filename().string(), place, kind, earlier);
}

HostResult<StagedOutput> StagedOutput::open(const fs::path& target, OutputKind kind, EarlierOutput earlier) {
  const fs::path place = plain(target);
  HostResult<UniqueFd> parent = open_parent(place);
  if (!parent) return parent.error();
  const std::string name = place.filename().string();
  if (HostStatus usable = check_entry(parent->get(), name, place, kind, earlier); !usable) return usable.error();

  const std::string staging = partial_name(name);
  const fs::path staging_shown = folder_of(place) / staging;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    UniqueFd staged;
    const HostResult<staging::Created> created =
        staging::create_staging(parent->get(), staging, kind, staging_shown, staged);
    if (!created) return created.error();
    if (*created == staging::Created::ours) {
      return StagedOutput(place, kind, earlier, std::move(*parent), std::move(staged), staging);
    }
    // Another run may have taken the new entry for a stale one in the instant before it was held.
    if (*created == staging::Created::held_by_another_run) return busy(place);
    const HostResult<bool> removed = staging::remove_unheld(parent->get(), staging, kind, staging_shown);
    if (!removed) return removed.error();
    if (!*removed) return busy(place);
  }
  return busy(place);
}

StagedOutput::StagedOutput(fs::path target, OutputKind kind, EarlierOutput earlier, UniqueFd parent, UniqueFd staged,
                           std::string staging_name)
    : target_(std::move(target)),
      kind_(kind),
      earlier_(earlier),
      parent_(std::move(parent)),
      staged_(std::move(staged)),
      staging_name_(std::move(staging_name)) {}

StagedOutput::~StagedOutput() {
  // Not when committed (the staging entry is the target now) or moved from.
  if (!done_ && staged_.get() >= 0) staging::remove_staged(parent_.get(), staging_name_, kind_, staged_);
}

HostStatus StagedOutput::commit() {
  const std::string name = target_.filename().string();
  // Another program may have moved the staging entry away and put a link or a file of its own
  // under its name: only what this run made is put in place. (A swap in the instant between this
  // look and the rename gains nothing that renaming the target afterwards would not.)
  if (!staging::still_staged(parent_.get(), staging_name_, staged_.get())) {
    return HostError{(folder_of(target_) / staging_name_).string() +
                     " is no longer what this run made (another program replaced it); " + target_.string() +
                     " was not put in place"};
  }
  const HostResult<bool> renamed =
      staging::rename_into_place(parent_.get(), staging_name_, staged_, name, kind_, target_);
  if (!renamed) return renamed.error();
  if (!*renamed) {
    if (HostStatus replaced = replace_folder(name); !replaced) return replaced;
  }
  done_ = true;
  return {};
}

// The earlier folder is swapped out at once where the file system can; elsewhere it moves aside
// first, and back should the new one fail to take its name. It is removed once out of place.
HostStatus StagedOutput::replace_folder(const std::string& name) {
  if (HostStatus usable = check_entry(parent_.get(), name, target_, kind_, earlier_); !usable) return usable;
  // Held while it sits under another name, so that no other run takes it for its own.
  HostResult<std::optional<UniqueFd>> old = staging::hold_folder(parent_.get(), name, target_);
  if (!old) return old.error();
  if (!*old) return busy(target_);
  const int old_fd = (*old)->get();
  std::string old_name = staging_name_;
  const HostResult<bool> exchanged = staging::exchange(parent_.get(), staging_name_, name, target_);
  if (!exchanged) return exchanged.error();
  if (!*exchanged) {
    old_name = partial_name(name + ".replaced");
    if (HostStatus aside = staging::rename_folder(parent_.get(), name, old_fd, old_name, target_); !aside) return aside;
    if (HostStatus placed = staging::rename_folder(parent_.get(), staging_name_, staged_.get(), name, target_);
        !placed) {
      // The earlier folder back in its place, if it can be.
      [[maybe_unused]] const HostStatus back = staging::rename_folder(parent_.get(), old_name, old_fd, name, target_);
      return placed;
    }
  }
  if (const std::optional<std::string> failure = staging::remove_folder(parent_.get(), old_name, old_fd)) {
    return HostError{"cannot remove the earlier output, now " + (folder_of(target_) / old_name).string() + ": " +
                     *failure};
  }
  return {};
}

}  // namespace outro
