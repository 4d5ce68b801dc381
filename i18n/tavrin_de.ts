<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German is the language of the keys; this table holds only the singular and plural forms
     of texts with a count, which the keys (the plural) cannot give. -->
<TS version="2.1" language="de_DE" sourcelanguage="de_DE">
<context>
    <name>Localizable</name>
    <message numerus="yes"><source>Stapel: %1 Item(s) übrig – Strg+V fügt das nächste ein</source><translation><numerusform>Stapel: %1 Item übrig – Strg+V fügt das nächste ein</numerusform><numerusform>Stapel: %1 Items übrig – Strg+V fügt das nächste ein</numerusform></translation></message>
    <message numerus="yes"><source>%1 Snippet(s) werden mitgegeben</source><translation><numerusform>%1 Snippet wird mitgegeben</numerusform><numerusform>%1 Snippets werden mitgegeben</numerusform></translation></message>
    <message numerus="yes"><source>%1 Verlaufs-Items</source><translation><numerusform>%1 Verlaufs-Item</numerusform><numerusform>%1 Verlaufs-Items</numerusform></translation></message>
    <message numerus="yes"><source>%1 Boards</source><translation><numerusform>%1 Board</numerusform><numerusform>%1 Boards</numerusform></translation></message>
    <message numerus="yes"><source>%1 beschädigte Inhalte konnten nicht gesichert werden.</source><translation><numerusform>%1 beschädigter Inhalt konnte nicht gesichert werden.</numerusform><numerusform>%1 beschädigte Inhalte konnten nicht gesichert werden.</numerusform></translation></message>
    <message numerus="yes"><source>%1 Items im Verlauf · %2 in Boards</source><translation><numerusform>%1 Item im Verlauf · %2 in Boards</numerusform><numerusform>%1 Items im Verlauf · %2 in Boards</numerusform></translation></message>
    <message numerus="yes"><source>%1 Kopien nie gespeichert</source><translation><numerusform>%1 Kopie nie gespeichert</numerusform><numerusform>%1 Kopien nie gespeichert</numerusform></translation></message>
    <message numerus="yes"><source>%1 Secrets mit Auto-Verfall</source><translation><numerusform>%1 Secret mit Auto-Verfall</numerusform><numerusform>%1 Secrets mit Auto-Verfall</numerusform></translation></message>
    <message numerus="yes"><source>%1 Duplikate entfernt.</source><translation><numerusform>%1 Duplikat entfernt.</numerusform><numerusform>%1 Duplikate entfernt.</numerusform></translation></message>
    <message numerus="yes"><source>✓ Verbunden – %1 Modelle verfügbar</source><translation><numerusform>✓ Verbunden – %1 Modell verfügbar</numerusform><numerusform>✓ Verbunden – %1 Modelle verfügbar</numerusform></translation></message>
    <message numerus="yes"><source>%1 abgelaufene Items gelöscht</source><translation><numerusform>%1 abgelaufenes Item gelöscht</numerusform><numerusform>%1 abgelaufene Items gelöscht</numerusform></translation></message>
    <message numerus="yes"><source>… und %1 weitere Dateien</source><translation><numerusform>… und %1 weitere Datei</numerusform><numerusform>… und %1 weitere Dateien</numerusform></translation></message>
</context>
</TS>
