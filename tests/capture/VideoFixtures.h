#pragma once
// Tiny video files made with the ffmpeg command-line program into a
// temporary folder, once per test program.

#include <QString>
#include <QTemporaryDir>

class VideoFixtures {
public:
    // Path of the named fixture, made on first use; empty when ffmpeg failed.
    // Names: one_second, half_second, odd_width, rgb24_png, mjpeg, audio_first,
    // audio_only, ntsc, truncated, chapters, hd, long, hd720, vga_with_audio.
    QString path(const QString &name);
    QString folder() const { return m_dir.path(); }

private:
    bool make(const QString &name, const QString &target);
    bool ffmpeg(const QStringList &arguments);

    QTemporaryDir m_dir;
};
