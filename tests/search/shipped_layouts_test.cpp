// The keyboard layouts the program comes with ("default.layout" of the
// build's program folder): they keep the keyboard's limits, and names of
// streets and places of many countries can be typed on them letter by
// letter while the keys follow the next-character hints.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "navcore/store2/keyword_index.h"
#include "platform/paths.h"
#include "platform/text_case.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/search/KeyboardLayouts.h"

namespace {

using namespace zozodi;
namespace fs = std::filesystem;

class ShippedLayouts : public testing::Test {
protected:
    void SetUp() override {
        const fs::path shipped = fs::path(NAV_BINARY_DIR) / "apps" / "default.layout";
        ASSERT_TRUE(fs::exists(shipped)) << shipped;
        // A copy: the program folder's file stays as the build made it.
        fs::copy_file(shipped, tmp.path() / "default.layout");
        platform::set_app_directory(tmp.str());
        ASSERT_TRUE(layouts.load(CString("default.layout"), 1));
    }
    int32_t indexOf(const std::string& name) const {
        for (int32_t i = 0; i < layouts.count(); ++i)
            if (layouts.layout(i)->name.str() == name) return i;
        return -1;
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;
    KeyboardLayouts layouts;
};

TEST_F(ShippedLayouts, KeepTheKeyboardsLimits) {
    // The three the program makes itself come first, as it makes them.
    const std::vector<KeyboardLayout> builtIn = KeyboardLayouts::builtInLayouts();
    ASSERT_GT(layouts.count(), int32_t(builtIn.size()));
    for (size_t i = 0; i < builtIn.size(); ++i) {
        const KeyboardLayout& l = *layouts.layout(int32_t(i));
        EXPECT_EQ(l.name, builtIn[i].name);
        EXPECT_EQ(l.code, builtIn[i].code);
        EXPECT_EQ(l.fullName, builtIn[i].fullName);
        EXPECT_EQ(l.iconId, builtIn[i].iconId);
        EXPECT_EQ(l.rows, builtIn[i].rows) << l.name.str();
    }
    EXPECT_EQ(layouts.symbolsLayoutIndex(), 0);
    for (int32_t i = 0; i < layouts.count(); ++i) {
        const KeyboardLayout& l = *layouts.layout(i);
        SCOPED_TRACE(l.name.str());
        EXPECT_NE(l.code, KeyboardLayout::multiTap);
        EXPECT_FALSE(l.fullName.empty());
        // The name fits a language button.
        EXPECT_LE(l.name.length(), 3u);
        // All of a layout's keys have a bit of the hints' mask.
        EXPECT_LE(l.keyCount(), 64);
        std::set<uint32_t> letters;
        for (size_t r = 0; r < l.rows.size(); ++r) {
            const CString& row = l.rows[r];
            // Twelve keys fill the keyboard's width (the built-in Russian
            // top row has thirteen, which the keyboard makes narrower).
            if (i >= int32_t(builtIn.size())) EXPECT_LE(row.length(), 12u) << row.str();
            // Every row but the last ends with its space key, and only there.
            EXPECT_EQ(row.charAt(row.length() - 1) == ' ', r + 1 < l.rows.size()) << row.str();
            for (size_t k = 0; k < row.length(); ++k) {
                if (k + 1 == row.length() && r + 1 < l.rows.size()) continue;  // the row's space key
                const uint32_t lower = platform::to_lower(row.charAt(k));
                EXPECT_NE(lower, uint32_t(' ')) << row.str();
                // A hint enables the first key of its letter only.
                EXPECT_TRUE(letters.insert(lower).second) << "twice: " << CString(char32_t(row.charAt(k))).str();
            }
        }
    }
}

// Real names, each typed on one layout as a driver types it: a separator
// by the space key, every other character by the one key that its hint,
// alone, enables (in lower case, as the map's index holds names).
TEST_F(ShippedLayouts, NamesOfManyCountriesCanBeTypedKeyByKeyWithHints) {
    struct Case {
        const char* layout;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"De",
         {"Äulestrasse", "Städtle", "Aubündt", "Mönckebergstraße", "Äußere Sulzbacher Straße", "Quäderle"}},
        {"Fr", {"Rue de l'Église", "Avenue des Champs-Élysées", "Besançon", "Nîmes", "Châlons-en-Champagne",
                "L'Haÿ-les-Roses", "Œuilly", "Rue Saint-Honoré", "Noël", "Île de la Cité"}},
        {"Es", {"A Coruña", "Logroño", "Avenida de Andalucía", "Cáceres", "Avinguda del Paral·lel",
                "Sant Cugat del Vallès", "Plaça de Catalunya", "Argüelles"}},
        {"Pt", {"São João da Madeira", "Guimarães", "Évora", "Praça do Comércio", "Setúbal", "Olhão", "Camões"}},
        {"It", {"Forlì", "Cefalù", "Città di Castello", "Santa Maria della Pietà", "Mondovì"}},
        {"Sv", {"Malmö", "Göteborg", "Västerås", "Åre", "Jyväskylä", "Hämeenlinna"}},
        {"Da", {"Ærøskøbing", "Tromsø", "Bodø", "Køge", "Århus", "Næstved"}},
        {"Pl", {"Łódź", "Gdańsk", "Kraków", "Wrocław", "Poznań", "Bielsko-Biała", "Częstochowa", "Żeromskiego",
                "Świętokrzyska", "Ćwiklińskiej", "Xawerego Dunikowskiego", "Zielona Góra"}},
        {"Cs", {"Přerov", "Žďár nad Sázavou", "Ústí nad Labem", "České Budějovice", "Dvůr Králové nad Labem",
                "Třebíč", "Wilsonova", "Šťastného", "Nový Bydžov", "Plzeň"}},
        {"Sk", {"Ľudovíta Štúra", "Žilina", "Banská Štiavnica", "Piešťany", "Mäsiarska", "Vŕbové", "Ďumbierska",
                "Dolný Kubín", "Kôprová"}},
        {"Hu", {"Győr", "Székesfehérvár", "Hódmezővásárhely", "Nyíregyháza", "Tűzoltó utca", "Pécs", "Üröm"}},
        {"Hr", {"Đakovo", "Čakovec", "Šibenik", "Požega", "Čačak", "Ljubljana", "Škofja Loka", "Ćuprija"}},
        {"Ro", {"Brașov", "Timișoara", "Constanța", "Târgu Mureș", "Iași", "Braşov", "Constanţa", "Bârlad"}},
        {"Tr", {"İstanbul", "Şanlıurfa", "Iğdır", "Eskişehir", "Çanakkale", "Muğla", "Gümüşhane", "Kırıkkale"}},
        {"Lt", {"Šiauliai", "Panevėžys", "Kėdainiai", "Ąžuolų gatvė", "Kęstučio gatvė", "Būtingė", "Įsruties gatvė",
                "Vilnius"}},
        {"Lv", {"Rīga", "Liepāja", "Jēkabpils", "Jūrmala", "Ķekava", "Ļaudona", "Ņukši", "Ģipka", "Čiekurkalns",
                "Brīvības iela"}},
        {"Et", {"Pärnu", "Võru", "Jõhvi", "Türi", "Kärdla", "Tõrva"}},
        {"El", {"Θεσσαλονίκη", "Ηράκλειο", "Πειραιάς", "Ιωάννινα", "Χανιά", "Ξάνθη", "Ψυχικό", "Οδός Αϊδινίου",
                "Ζάκυνθος"}},
        {"Uk", {"Київ", "Львів", "Запоріжжя", "Івано-Франківськ", "Хрещатик", "Їжакевича", "Ґорґани", "Подільський"}},
        {"Ru", {"Садовая", "Санкт-Петербург", "Нижний Новгород"}},
        {"En", {"Main Street", "Oxford Road"}},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        const int32_t index = indexOf(c.layout);
        ASSERT_GE(index, 0) << c.layout;
        layouts.select(index);
        covered.insert(c.layout);
        for (const char* name : c.names) {
            const CString text(name);
            for (size_t i = 0; i < text.length(); ++i) {
                const uint32_t ch = platform::to_lower(text.charAt(i));
                if (navcore::is_name_separator(ch)) continue;
                layouts.setAllowedChars(std::vector<uint32_t>{ch});
                const uint64_t mask = layouts.activeKeyMask(true);
                std::vector<uint32_t> enabled;
                int32_t key = 0;
                for (const CString& row : layouts.current()->rows)
                    for (size_t k = 0; k < row.length(); ++k, ++key)
                        if ((mask >> key) & 1) enabled.push_back(platform::to_lower(row.charAt(k)));
                EXPECT_EQ(enabled, std::vector<uint32_t>{ch})
                    << c.layout << ": \"" << name << "\" at " << CString(char32_t(text.charAt(i))).str();
            }
        }
    }
    // Every national layout has names of its own here.
    for (int32_t i = 0; i < layouts.count(); ++i)
        if (layouts.layout(i)->code != KeyboardLayout::symbols)
            EXPECT_TRUE(covered.count(layouts.layout(i)->name.str())) << layouts.layout(i)->name.str();
}

}  // namespace
