#pragma once
// The fonts every text is laid out with: Inter for the system face, DejaVu
// Sans Mono for the monospaced design, and DejaVu Sans for characters Inter
// lacks (⌘, ⌥, ↩ …). They are loaded from their files into a private
// fontconfig configuration, never the machine's, so text measures the same
// everywhere; metrics are unhinted so that sizes do not depend on the scale
// a layout is later drawn at. TARNHOLLOW_FONT_DIR may name a folder holding
// the same files instead of the system's font folders.

#include <string>
#include <vector>

typedef struct _PangoContext PangoContext;

namespace tarnhollow::platform::graphics {

class FontLibrary {
public:
    static FontLibrary& shared();

    // Families to ask for: the face first, then the fallback.
    const std::string& systemFamilies() const { return systemFamilies_; }
    const std::string& monospacedFamilies() const { return monospacedFamilies_; }
    // Files that loaded, and those that were looked for and missing.
    const std::vector<std::string>& loaded() const { return loaded_; }
    const std::vector<std::string>& missing() const { return missing_; }
    // The shared context layouts are made in (72 dpi: one point per unit).
    PangoContext* context() const { return context_; }

private:
    FontLibrary();

    std::string systemFamilies_;
    std::string monospacedFamilies_;
    std::vector<std::string> loaded_;
    std::vector<std::string> missing_;
    PangoContext* context_ = nullptr;
};

}  // namespace tarnhollow::platform::graphics
