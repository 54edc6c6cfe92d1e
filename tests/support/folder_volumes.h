#pragma once
// Removable volumes played by ordinary folders: each has the sizes a test
// chooses, and can be taken out or changed between two looks.
#include "platform/volumes.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FolderVolumes : public VolumeSource {
  public:
    // Plugs in a volume whose root is the folder `root` (no trailing '/').
    // Each tells the watches, as the system tells of a mount.
    void Plug(const std::string& root, std::uint64_t total, std::uint64_t free) {
        if (sizes_.find(root) == sizes_.end()) order_.push_back(root);
        sizes_[root] = VolumeSize{total, free};
        Changed();
    }
    void Unplug(const std::string& root) {
        sizes_.erase(root);
        Changed();
    }

    std::unique_ptr<VolumeWatch> WatchChanges(std::function<void()> onChange) override {
        return std::make_unique<Watch>(*this, std::move(onChange));
    }

    std::vector<std::string> RemovableRoots() override {
        std::vector<std::string> roots;
        for (const std::string& root : order_)
            if (sizes_.count(root)) roots.push_back(root);
        return roots;
    }
    std::optional<VolumeSize> Size(const std::string& root) override {
        std::string key = root;
        if (key.size() > 1 && key.back() == '/') key.pop_back();
        const auto it = sizes_.find(key);
        if (it == sizes_.end()) return std::nullopt;
        return it->second;
    }

  private:
    class Watch : public VolumeWatch {
      public:
        Watch(FolderVolumes& volumes, std::function<void()> onChange) : volumes_(volumes) {
            volumes_.watches_[this] = std::move(onChange);
        }
        ~Watch() override { volumes_.watches_.erase(this); }

      private:
        FolderVolumes& volumes_;
    };

    void Changed() {
        const auto watches = watches_; // a call may end its own watch
        for (const auto& [watch, onChange] : watches)
            onChange();
    }

    std::map<const Watch*, std::function<void()>> watches_;
    std::vector<std::string> order_;
    std::map<std::string, VolumeSize> sizes_;
};
