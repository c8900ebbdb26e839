/*
 * Builds small test videos on demand by running ffmpeg on synthetic sources. path() maps a name to
 * a file in the temporary folder and calls make() only when that file does not exist yet. make()
 * picks the arguments that give each fixture its special trait, and ffmpeg() runs the program and
 * reduces the outcome to a bool. A failure anywhere reaches the caller as an empty path.
 */
#include "VideoFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
// These options must stand directly before the filter text they apply to; source() joins the two
// into one complete input.
const QStringList kGeneratedInput = {"-f", "lavfi", "-i"};
}

QString VideoFixtures::path(const QString &name)
{
    // The suffix matters, because ffmpeg picks the container from the output file's extension. A
    // name not listed here gets mkv, but make() then refuses it.
    static const QHash<QString, QString> suffixes = {
        {"one_second", "mp4"}, {"half_second", "mp4"}, {"odd_width", "mkv"}, {"rgb24_png", "mkv"},
        {"mjpeg", "avi"},      {"audio_first", "mkv"}, {"audio_only", "mka"}, {"ntsc", "mp4"},
        {"truncated", "mp4"},  {"chapters", "mkv"},    {"hd", "mp4"},         {"long", "mp4"},
        {"hd720", "mp4"},      {"vga_with_audio", "mkv"}};
    const QString target = m_dir.filePath(name + "." + suffixes.value(name, "mkv"));
    if (QFileInfo::exists(target) || make(name, target))
        return target;
    return {};
}

bool VideoFixtures::ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -nostdin keeps ffmpeg from reading the test's input, and -y lets it overwrite without
    // asking. Its errors appear in the test's own error output.
    process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    // Allows two minutes. A missing ffmpeg program fails here too, since the process never starts.
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

bool VideoFixtures::make(const QString &name, const QString &target)
{
    const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    auto source = [](const QString &filter) { return kGeneratedInput + QStringList{filter}; };

    if (name == "one_second")
        return ffmpeg(source("testsrc2=size=160x120:rate=10:duration=1") + h264 + QStringList{target});
    if (name == "half_second")
        return ffmpeg(source("testsrc2=size=160x120:rate=10:duration=0.5") + h264 + QStringList{target});
    // 4:2:0 H.264 needs even dimensions, so the 321x241 picture is stored with ffv1 instead of the
    // shared h264 options.
    if (name == "odd_width")
        return ffmpeg(source("testsrc2=size=320x240:rate=10:duration=3")
                      + QStringList{"-vf", "scale=321:241", "-c:v", "ffv1", target});
    if (name == "rgb24_png")
        return ffmpeg(source("testsrc2=size=160x120:rate=10:duration=3")
                      + QStringList{"-c:v", "png", "-pix_fmt", "rgb24", target});
    if (name == "mjpeg")
        return ffmpeg(source("testsrc2=size=160x120:rate=10:duration=3")
                      + QStringList{"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", target});
    // Inputs are numbered in order: 0 is the tone, 1 the picture. The maps put audio in stream 0
    // and video in stream 1, so a reader cannot assume that video comes first.
    if (name == "audio_first")
        return ffmpeg(source("sine=duration=3") + source("testsrc2=size=160x120:rate=10:duration=3")
                      + QStringList{"-map", "0:a", "-map", "1:v"} + h264 + QStringList{"-c:a", "flac", target});
    if (name == "audio_only")
        return ffmpeg(source("sine=duration=3") + QStringList{"-c:a", "flac", target});
    // 30000/1001 is about 29.97 frames a second, a rate that is not a whole number.
    if (name == "ntsc")
        return ffmpeg(source("testsrc2=size=160x120:rate=30000/1001:duration=3") + h264 + QStringList{target});
    if (name == "hd")
        return ffmpeg(source("testsrc2=size=1920x1080:rate=5:duration=4") + h264 + QStringList{target});
    if (name == "hd720")
        return ffmpeg(source("testsrc2=size=1280x720:rate=5:duration=1") + h264 + QStringList{target});
    // 25/2 is 12.5 frames a second, so two seconds hold 25 frames. Here the video is stream 0.
    if (name == "vga_with_audio")
        return ffmpeg(source("testsrc2=size=640x480:rate=25/2:duration=2") + source("sine=duration=2")
                      + QStringList{"-map", "0:v", "-map", "1:a"} + h264 + QStringList{"-c:a", "flac", target});
    if (name == "long")
        return ffmpeg(source("testsrc2=size=320x240:rate=5:duration=60") + h264 + QStringList{target});
    if (name == "chapters") {
        const QString metadata = m_dir.filePath("chapters.txt");
        QFile file(metadata);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Times count in thousandths of a second: the first chapter covers 0 to 1 s, the second 1
        // to 3 s, which fills the 3 s video.
        file.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=one\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=3000\ntitle=two\n");
        // Closing flushes the text to disk before ffmpeg opens the file as input 1, the one
        // -map_chapters refers to.
        file.close();
        return ffmpeg(source("testsrc2=size=160x120:rate=10:duration=3")
                      + QStringList{"-i", metadata, "-map", "0:v", "-map_chapters", "1"} + h264
                      + QStringList{target});
    }
    if (name == "truncated") {
        // Header in front, then only the first bytes of the media data: the
        // file probes, but no packet can be read.
        const QString whole = m_dir.filePath("whole.mp4");
        // +faststart moves the index ahead of the media data. Without it the index would be at the
        // end and the cut below would remove it.
        if (!ffmpeg(source("testsrc2=size=160x120:rate=10:duration=10") + h264
                    + QStringList{"-movflags", "+faststart", whole}))
            return false;
        QFile in(whole);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QByteArray data = in.readAll();
        const int mdat = data.indexOf("mdat");
        if (mdat < 0)
            return false;
        // Keeps the four letters of "mdat" and 64 bytes after them: found at offset 5000, the file
        // is cut to 5068 bytes.
        data.truncate(mdat + 4 + 64);
        QFile out(target);
        return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
    }
    return false;
}
