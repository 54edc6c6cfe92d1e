// The listing of a disk's reports by date range, and the size query.
#include "job_fixture.h"

#include "archive/report_listing.h"
#include "common/folder_path.h"

#include <algorithm>

namespace fs = std::filesystem;

// Fixture for ListReportFiles on disk 7's folder.
class ReportListingTest : public JobTest {
  protected:
    // Seeds the output with a stale entry, so the results show the list is cleared before it is
    // filled. Paths come back relative to the disk folder, with '/' as the separator.
    std::vector<std::string> List(TQor_Date from, TQor_Date to) {
        std::vector<std::string> list{"left over"};
        ListReportFiles(diskDir, list, from, to);
        for (auto& p : list) { // below the disk folder, in '/' form on every system
            p = p.substr(diskDir.size());
            std::replace(p.begin(), p.end(), kFolderSeparator, '/');
        }
        return list;
    }
};

TEST_F(ReportListingTest, TakesValidDatedReportsInTheRangeSortedWithoutRegardToCase) {
    // These six are valid year/month/day/nnnn.txt reports, including one in 2011 and one in 2013
    // just outside 2012.
    for (const char* p : {"2012/02/25/0002.txt", "2012/02/25/0001.TXT", "2012/02/29/0003.txt",
                          "2012/03/01/0004.txt", "2011/12/31/0005.txt", "2013/01/01/0006.txt"})
        WriteText(diskDir + p, "r");
    // Names that are not part of the tree.
    for (const char* p : {"1999/01/01/0007.txt", "2012/13/01/0008.txt", "2011/02/29/0009.txt",
                          "2012/02/25/00010.txt", "2012/02/25/0000.txt", "2012/02/25/notes.txt", "0011.txt"})
        WriteText(diskDir + p, "r");
    fs::create_directories(diskDir + "2012/02/25/0012.txt"); // a folder, not a report

    // The ".TXT" report sorts before 0002 because the order ignores case. Reports outside 2012 and
    // all the rejected names are left out.
    EXPECT_EQ(List({2012, 1, 1}, {2012, 12, 31}),
              (std::vector<std::string>{"2012/02/25/0001.TXT", "2012/02/25/0002.txt", "2012/02/29/0003.txt",
                                        "2012/03/01/0004.txt"}));
    // Both ends are included.
    EXPECT_EQ(List({2012, 2, 29}, {2012, 3, 1}),
              (std::vector<std::string>{"2012/02/29/0003.txt", "2012/03/01/0004.txt"}));
    EXPECT_EQ(List({2011, 12, 31}, {2011, 12, 31}), (std::vector<std::string>{"2011/12/31/0005.txt"}));
    // A range whose start lies after its end gives an empty list, and the seeded entry is gone
    // too.
    EXPECT_TRUE(List({2012, 3, 2}, {2012, 3, 1}).empty());
}

TEST_F(ReportListingTest, FileSizeByNameIgnoresLetterCase) {
    WriteText(diskDir + "2012/02/25/0001.TXT", "12345");
    // The file is stored as 0001.TXT but is found under its lower-case name. A name with no file
    // behind it gives -1.
    EXPECT_EQ(FileSizeByName(diskDir + "2012/02/25/0001.txt"), 5);
    EXPECT_EQ(FileSizeByName(diskDir + "2012/02/25/0002.txt"), -1);
    EXPECT_EQ(FileSizeByName(diskDir + "2012/02/25/0000.txt"), -1);
}
