#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

// The skin component of the login page. A skin file is a Qt style sheet in
// UTF-8 holding one colour scheme.
class SkinFramework {
public:
    // Flag bits of Flags().
    static constexpr quint32 StyledBackground = 1;  // the window paints its own background from the skin

    // Reads the skin file. Our files hold one unnamed scheme, so the scheme
    // name must be empty. False when the file cannot be read or the name
    // asks for a scheme the file lacks; the skin loaded before then stays.
    bool LoadSkin(const QString& path, const QString& schemeName);

    quint32 Flags() const { return flags_; }
    void SetFlags(quint32 flags) { flags_ = flags; }

    // Makes the skin's folder the "skin:" prefix, so that its images can be
    // named url(skin:picture.png).
    bool ImagesFromSkinFolder() const { return imagesFromSkinFolder_; }
    void SetImagesFromSkinFolder(bool on) { imagesFromSkinFolder_ = on; }

    // Gives the skin to the whole application as well, so that windows
    // opened later (message boxes, dialogs, the other pages) wear it too.
    bool SkinLaterWindows() const { return skinLaterWindows_; }
    void SetSkinLaterWindows(bool on) { skinLaterWindows_ = on; }

    // Applies the loaded skin to the window and its controls.
    void ApplyWindow(QWidget& window) const;

private:
    QString sheet_;
    QString folder_;
    quint32 flags_ = 0;
    bool imagesFromSkinFolder_ = false;
    bool skinLaterWindows_ = false;
};
