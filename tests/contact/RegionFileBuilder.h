/*
 * Builds a region file in memory from plain lists, so that tests can choose its exact contents.
 * The order is a section count, one ten-byte header per section, the Chinese areas, the foreign
 * areas, and last the records, to which the headers point by absolute offset. Nothing is checked
 * or sorted, which lets tests produce broken files on purpose.
 */
#pragma once

// Writes small region files in the packaged file's layout for the tests.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <utility>

struct RegionFileBuilder {
    struct Section {
        quint16 prefix;
        QList<std::pair<quint16, quint16>> records;  // suffix, area index
    };
    QList<Section> sections;
    QList<std::pair<quint16, QString>> chinese;
    QList<std::pair<quint16, QString>> foreign;
    bool bigEndianNames = false;

    static void u16(QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
    static void u32(QByteArray& b, quint32 v) { u16(b, v & 0xFFFF); u16(b, v >> 16); }

    void areas(QByteArray& b, const QList<std::pair<quint16, QString>>& list) const
    {
        u16(b, quint32(list.size()));
        for (const auto& [code, name] : list) {
            u16(b, code);
            // The length counts the two-byte order mark and two bytes per UTF-16 unit, so 北京 gives
            // 6. It is a single byte, so a name can have at most 126 units.
            b.append(char(2 + 2 * name.size()));
            if (bigEndianNames) {
                b.append(char(0xFE)).append(char(0xFF));
                for (QChar c : name)
                    b.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
            } else {
                b.append(char(0xFF)).append(char(0xFE));
                for (QChar c : name)
                    u16(b, c.unicode());
            }
        }
    }

    QByteArray build() const
    {
        QByteArray body;
        areas(body, chinese);
        areas(body, foreign);
        QByteArray records, headers;
        const quint32 start0 = quint32(2 + 10 * sections.size() + body.size());
        for (const Section& s : sections) {
            const quint32 start = start0 + quint32(records.size());
            for (const auto& [suffix, area] : s.records) {
                // The suffix sits above the ten-bit area index: suffix 10 with area 1 is 10 * 1024
                // + 1 = 10241, stored as bytes 01 28 00. An area above 1023 would spill into the
                // suffix.
                const quint32 v = (quint32(suffix) << 10) | area;
                records.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)).append(char((v >> 16) & 0xFF));
            }
            u16(headers, s.prefix);
            u32(headers, start);
            // start - start0 is the size of the records before this section, so the difference is
            // what this section added.
            u32(headers, quint32(records.size()) + start0 - start);
        }
        QByteArray file;
        u16(file, quint32(sections.size()));
        return file + headers + body + records;
    }
};
