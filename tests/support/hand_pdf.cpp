/*
 * Writes the numbered objects one after another, then the cross-reference table and trailer that
 * lead a reader back to them. Object 1 is the catalog and 2 the page tree; page i, from 0, is
 * object 3 + 2i and its content 4 + 2i.
 */
#include "tests/support/hand_pdf.h"

#include <cstdio>

namespace ktr::test {

std::string MakePdf(const std::vector<std::string>& contents, double width, double height) {
    // The page tree stays empty until the loop has gathered the page numbers.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    char media[128];
    std::snprintf(media, sizeof media, "[0 0 %g %g]", width, height);
    for (const auto& content : contents) {
        const auto page = objects.size() + 1;
        kids += std::to_string(page) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(media) + " /Contents " +
                          std::to_string(page + 1) + " 0 R /Resources << >> >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const auto xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto offset : offsets) {
        char line[32];
        // An entry must be exactly 20 bytes, hence the ten padded digits and the space before the
        // line break.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace ktr::test
