// Prints the battery's rows as one table per plug-in (case, result, figure), writes the same as
// battery.md beside them, and fails when any case failed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Each subfolder of the rows folder is one product, and the first line of each of its .row files
// is one row of tab-separated fields: product name, case, result, figure. Exits with 2 on bad
// usage, 1 if any row says FAIL, 0 otherwise.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: battery_table <rows folder>\n";
        return 2;
    }
    const fs::path folder (argv[1]);
    std::vector<fs::path> products;
    if (fs::is_directory (folder))
        for (const auto& entry : fs::directory_iterator (folder))
            if (entry.is_directory())
                products.push_back (entry.path());
    // directory_iterator yields entries in no set order, so sorting keeps the tables in the same
    // order on every run.
    std::sort (products.begin(), products.end());

    std::ostringstream table;
    int failed = 0, known = 0, rows = 0;
    for (const auto& product : products)
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator (product))
            if (entry.path().extension() == ".row")
                files.push_back (entry.path());
        std::sort (files.begin(), files.end());

        // Starts as the folder name and is replaced by each row's first field, so the name of the
        // last row read heads the table.
        std::string name = product.filename().string();
        std::ostringstream lines;
        for (const auto& file : files)
        {
            std::ifstream in (file);
            std::string line;
            std::getline (in, line);
            std::vector<std::string> fields;
            std::istringstream split (line);
            for (std::string field; std::getline (split, field, '\t');)
                fields.push_back (field);
            // Pads a short or empty line with empty fields and drops any beyond the fourth, so
            // every file still gives a row with three cells.
            fields.resize (4);
            name = fields[0];
            lines << "| " << fields[1] << " | " << fields[2] << " | " << fields[3] << " |\n";
            // Only an exact FAIL counts as failed; a result starting with "known fault" is counted
            // apart and does not change the exit code.
            failed += fields[2] == "FAIL" ? 1 : 0;
            known += fields[2].rfind ("known fault", 0) == 0 ? 1 : 0;
            ++rows;
        }
        table << "\n" << name << ": reliability battery\n\n| case | result | figure |\n|---|---|---|\n" << lines.str();
    }
    if (rows == 0)
        table << "\nNo battery case has run.\n";
    table << "\n" << rows << " cases, " << failed << " failed, " << known << " with a known fault\n";

    std::cout << table.str();
    // The same text goes to battery.md inside the rows folder.
    std::ofstream (folder / "battery.md") << table.str();
    return failed == 0 ? 0 : 1;
}
