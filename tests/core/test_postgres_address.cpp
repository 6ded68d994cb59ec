// Addresses of a server store in every form libpq takes: the URI with
// several hosts, the query's host and port lists and the key=value form are
// read as libpq reads them, named without the password, and a text that is
// none of them is refused before anything is created.
#include "host/core/KRNError.h"
#include "host/store/PostgresAddress.h"
#include "host/store/Store.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct TForm
{
    QString address;
    QString display;
    QString host;
    QString port;
};

TEST(PostgresAddress, EveryFormLibpqTakesIsReadAndNamedWithoutItsPassword)
{
    const TForm forms[] = {
        {u"postgresql://anna:geheim123@db1:5432,db2:5433/veldrake?target_session_attrs=read-write"_s,
         u"postgresql://anna@db1:5432,db2:5433/veldrake?target_session_attrs=read-write"_s, u"db1,db2"_s,
         u"5432,5433"_s},
        {u"postgresql:///veldrake?host=db1,db2&port=5432,5432&connect_timeout=3"_s,
         u"postgresql://db1:5432,db2:5432/veldrake"_s, u"db1,db2"_s, u"5432,5432"_s},
        {u"host=db1,db2 port=5432 dbname=veldrake user=anna password=geheim123"
         " target_session_attrs=prefer-standby"_s,
         u"postgresql://anna@db1:5432,db2:5432/veldrake?target_session_attrs=prefer-standby"_s, u"db1,db2"_s,
         u"5432"_s},
        {u"  dbname = 'mein bestand' hostaddr=10.0.0.7"_s, u"postgresql://10.0.0.7/mein bestand"_s, QString(),
         QString()},
        {u"postgresql://veldrake@/postgres?host=/tmp/a"_s, u"postgresql://veldrake@/postgres (Socket /tmp/a)"_s,
         u"/tmp/a"_s, QString()},
        {u"host=/tmp/a,/tmp/b port=5432 dbname=v"_s, u"postgresql://:5432,:5432/v (Socket /tmp/a, /tmp/b)"_s,
         u"/tmp/a,/tmp/b"_s, u"5432"_s},
    };
    for (const TForm& form : forms) {
        SCOPED_TRACE(form.address.toStdString());
        ASSERT_TRUE(IsPostgresAddress(form.address));
        const TPostgresAddress address = ParsePostgresAddress(form.address);
        EXPECT_EQ(address.Display(), form.display);
        EXPECT_EQ(address.Value(u"host"_s), form.host);
        EXPECT_EQ(address.Value(u"port"_s), form.port);
        EXPECT_FALSE(address.ConnectOptions().contains(u"geheim123"_s)) << "the password goes apart";
        EXPECT_EQ(address.Password.isEmpty(), !form.address.contains(u"geheim123"_s));
    }
}

struct TRefused
{
    QString address;
    QString why;
};

// Each text is refused by the store's open with the reason named, never
// repeats the password, and leaves the working folder empty.
TEST(PostgresAddress, ATextThatIsNoUsableAddressIsRefusedBeforeAnythingIsCreated)
{
    QList<TRefused> refused = {
        {u"hots=db1 dbname=v password=geheim123"_s, u"unbekannter Parameter „hots“"_s},
        {u"postgresql://anna:geheim123@db1:5432,db2:99999/v"_s, u"die Portnummer ist ungültig"_s},
        {u"host=a,b,c port=1,2 password=geheim123"_s, u"2 Portnummern passen nicht zu 3 Rechnern"_s},
        {u"postgresql:/v?password=geheim123"_s, u"erwartet wird postgresql://"_s},
        {u"postgresql://anna:geheim123@db1/v?x y"_s, u"kann nicht gelesen werden"_s},
        {u"host='db1 dbname=v password=geheim123"_s, u"nicht abgeschlossen"_s},
        {u"postgresql://anna:geheim123@db1/v?application_name=a;b"_s, u"enthält ein Semikolon"_s},
        // The address that once became a file named after it: a server
        // that is not there, named with its socket.
        {u"host=/tmp/nosock port=5 dbname=nodb user=postgres password=geheim123"_s,
         u"postgresql://postgres@:5/nodb (Socket /tmp/nosock) kann nicht geöffnet werden"_s},
    };
    if (PostgresLibraryVersion() < 160000) {
        refused.append({u"host=db1 load_balance_hosts=random"_s, u"unbekannter Parameter „load_balance_hosts“"_s});
    }
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    for (const TRefused& c : std::as_const(refused)) {
        SCOPED_TRACE(c.address.toStdString());
        try {
            TStore::Open(c.address);
            ADD_FAILURE() << "opened";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.Message().contains(c.why)) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(u"geheim123"_s)) << e.Message().toStdString();
        }
        EXPECT_TRUE(QDir(work.path()).isEmpty()) << "something was created in the working folder";
    }
    QDir::setCurrent(before);
}

TEST(PostgresAddress, APathStaysAFileAndAFileNamedLikeAnAddressNeedsAFolderInFront)
{
    for (const QString& path : {u"/var/lib/veldrake/a=b.sqlite"_s, u"bestand.sqlite"_s, u"./host=x.sqlite"_s,
                                u"C:/daten/postgres.sqlite"_s}) {
        EXPECT_FALSE(IsPostgresAddress(path)) << path.toStdString();
    }
}

} // namespace
