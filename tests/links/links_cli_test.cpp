/*
 * Drives the command-line tool end to end. It generates a four-record file and links records 2 and
 * 3 to record 0 on fields 4 and 6. It then reads the file back through the JSON dump. The check is
 * that linked records take the master's values on the chosen fields only, and that a linked record
 * is refused as a master afterwards.
 */
#include "clirun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(LinksCli, link_and_dump_through_the_master)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.LX3"));
    // Every later step reads this file, so the test stops here if generation fails.
    ASSERT_EQ(runCli({QStringLiteral("generate"), file, QStringLiteral("--records"),
                      QStringLiteral("4"), QStringLiteral("--seed"), QStringLiteral("4")})
                  .exitCode,
              0);
    // Fields 4, 5 and 6 (street, postcode, town) have the keys 4, 5 and 6.
    const CliRun link = runCli({QStringLiteral("link"), file, QStringLiteral("--master"),
                                QStringLiteral("0"), QStringLiteral("--ids"), QStringLiteral("2,3"),
                                QStringLiteral("--fields"), QStringLiteral("4,6")});
    ASSERT_EQ(link.exitCode, 0) << link.err.constData();
    EXPECT_EQ(link.out, QByteArray("linked: 2\n"));
    const QJsonArray rs = QJsonDocument::fromJson(runCli({QStringLiteral("dump"), file}).out)
                              .object()
                              .value(QStringLiteral("records"))
                              .toArray();
    const auto values = [&rs](int i) {
        return rs[i].toObject().value(QStringLiteral("values")).toObject();
    };
    // Only records named in --ids get a "master" key in the dump; record 1 was left out, so it has
    // none.
    EXPECT_EQ(rs[2].toObject().value(QStringLiteral("master")).toInt(), 0);
    EXPECT_FALSE(rs[1].toObject().contains(QStringLiteral("master")));
    for (int i : {2, 3}) {
        EXPECT_EQ(values(i).value(QStringLiteral("4")), values(0).value(QStringLiteral("4")));
        EXPECT_EQ(values(i).value(QStringLiteral("6")), values(0).value(QStringLiteral("6")));
        // Field 2 is not in --fields, so the link leaves it alone and it keeps a value different
        // from the master's.
        EXPECT_NE(values(i).value(QStringLiteral("2")), values(0).value(QStringLiteral("2")));
    }
    // A linked record cannot become a master.
    EXPECT_NE(runCli({QStringLiteral("link"), file, QStringLiteral("--master"), QStringLiteral("2"),
                      QStringLiteral("--ids"), QStringLiteral("1"), QStringLiteral("--fields"),
                      QStringLiteral("4")})
                  .exitCode,
              0);
}
