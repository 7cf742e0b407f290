#pragma once

#include <QByteArray>
#include <QString>

// What a file held when this program last read or wrote it, so that a save can tell
// whether another program or another instance changed the file since: its size, its
// modification time and a digest of its content.
class KelFileStamp {
public:
    // Notes the file as it is now; a file that is not there leaves the stamp empty.
    void Take(const QString& file);
    void Clear();

    // True when file is the noted one and was changed since: it is there with another size
    // or modification time and with other content. A file never noted, one that is gone
    // (nothing would be overwritten) and one only touched count as unchanged.
    bool ChangedSince(const QString& file) const;

private:
    QString mFile;
    qint64 mSize = -1;
    qint64 mModified = 0;  // nanoseconds since the epoch
    QByteArray mDigest;
};

// The box that asks before a file changed on disk is overwritten: it names the file and
// offers "Overwrite" or "Keep File"; keep says what keeping it does. True: overwrite.
bool KelAskOverwriteChanged(const QString& file, const QString& keep);
