#include "PIIMasker.h"

#include "EntityFinder.h"

QList<PIIMatch> PIIMasker::detect(const QString& text, bool includeAmounts) {
    static const EntityFinder finder;
    return detect(text, includeAmounts, finder);
}

QList<PIIMatch> PIIMasker::detect(const QString&, bool, const EntityFinder&) { return {}; }

QStringList PIIMasker::findBirthdates(const QString&, const EntityFinder&) { return {}; }

QStringList PIIMasker::findOriginLineValues(const QString&) { return {}; }

QStringList PIIMasker::findNames(const QString&) { return {}; }

const QStringList& PIIMasker::titleWords() {
    static const QStringList words;
    return words;
}

const QStringList& PIIMasker::birthdateKeywords() {
    static const QStringList words;
    return words;
}
