#include "EntityFinder.h"

EntityFinder::EntityFinder(const QString& phoneRegion)
    : m_phoneRegion(phoneRegion.isEmpty() ? systemPhoneRegion() : phoneRegion) {}

EntityFinder::~EntityFinder() = default;

QList<EntityFinder::Entity> EntityFinder::find(const QString&, Types) const { return {}; }

QString EntityFinder::systemPhoneRegion() { return QStringLiteral("CH"); }
