#pragma once

#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "core/app_palette.h"
#include "core/app_typography.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtQml/qqmlregistration.h>

class SettingsController;

// The ten colour schemes in their own palettes: each row is drawn in the scheme it names, the
// custom one in the stored custom seeds (or the defaults when none were stored).
class ColorSchemeOptionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AppearanceSettingsViewModel")

public:
    enum Role {
        SchemeIdRole = Qt::UserRole + 1,
        NameRole,
        SubtitleRole,
        IsCurrentRole,
        IsCustomRole,
        PageBackgroundRole,
        InkRole,
        MutedInkRole,
        AccentRole,
        HighlightRole,
        OutlineRole,
    };

    explicit ColorSchemeOptionModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSettings(SettingsController *settings);
    // Every row may have moved (current scheme, custom seeds, language).
    void refresh();

private:
    QPointer<SettingsController> m_settings;
};

// The six font families, each label carrying the font it names.
class FontFamilyOptionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AppearanceSettingsViewModel")

public:
    enum Role { FamilyIdRole = Qt::UserRole + 1, LabelRole, LabelFontRole };

    explicit FontFamilyOptionModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSettings(SettingsController *settings);
    void refresh();
    // "System default"..., or for custom the custom family name when one is set.
    QString labelOf(AppFontFamilyId id) const;

private:
    QPointer<SettingsController> m_settings;
};

// The appearance page: colour scheme, font family, text scale and reduced motion. It keeps no
// state of its own beyond the custom font dialog's error line; every change is one controller call.
class AppearanceSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(ColorSchemeOptionModel *schemes READ schemes CONSTANT)
    Q_PROPERTY(FontFamilyOptionModel *fontFamilies READ fontFamilies CONSTANT)
    // Index of the family in force in fontFamilies.
    Q_PROPERTY(int fontFamilyIndex READ fontFamilyIndex NOTIFY appearanceChanged)
    // The label of the family in force, and its font.
    Q_PROPERTY(QString fontFamilyLabel READ fontFamilyLabel NOTIFY appearanceChanged)
    Q_PROPERTY(QString customFontFamily READ customFontFamily NOTIFY appearanceChanged)
    // The custom font dialog's error line; empty when none.
    Q_PROPERTY(QString customFontError READ customFontError NOTIFY customFontErrorChanged)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY appearanceChanged)
    Q_PROPERTY(QString fontScaleText READ fontScaleText NOTIFY appearanceChanged)
    Q_PROPERTY(bool canResetFontScale READ canResetFontScale NOTIFY appearanceChanged)
    Q_PROPERTY(QString fontScalePreviewText READ fontScalePreviewText NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY appearanceChanged)

public:
    explicit AppearanceSettingsViewModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    ColorSchemeOptionModel *schemes() { return &m_schemes; }
    FontFamilyOptionModel *fontFamilies() { return &m_fonts; }

    int fontFamilyIndex() const;
    QString fontFamilyLabel() const;
    QString customFontFamily() const;
    QString customFontError() const { return m_customFontError; }
    double fontScale() const;
    QString fontScaleText() const { return percentText(fontScale()); }
    bool canResetFontScale() const { return fontScale() != 1.0; }
    QString fontScalePreviewText() const;
    bool reduceMotion() const;

    // A preset becomes the scheme in force; the custom scheme asks for the editor instead (even
    // when it is already in force): customPaletteEditorRequested.
    Q_INVOKABLE void chooseScheme(const QString &schemeId);
    // Any family but custom is set at once; custom asks for the name dialog
    // (customFontDialogRequested) and changes nothing here.
    Q_INVOKABLE void chooseFontFamily(int index);
    // The dialog's Apply: false (and the error line set) for a blank name.
    Q_INVOKABLE bool applyCustomFontFamily(const QString &text);
    Q_INVOKABLE void clearCustomFontError();
    Q_INVOKABLE void setFontScale(double scale);
    Q_INVOKABLE void resetFontScale();
    Q_INVOKABLE void setReduceMotion(bool value);
    // The scale as a whole percentage: 1.05 gives "105%".
    Q_INVOKABLE static QString percentText(double scale);
    // A scheme's name and a font family's label as the page shows them (a custom family by its name).
    static QString schemeName(AppColorSchemeId id);
    static QString fontLabel(AppFontFamilyId id, const QString &customFamily);

signals:
    void settingsChanged();
    void appearanceChanged();
    void customFontErrorChanged();
    void customPaletteEditorRequested();
    void customFontDialogRequested();

private:
    void refresh();

    QPointer<SettingsController> m_settings;
    ColorSchemeOptionModel m_schemes;
    FontFamilyOptionModel m_fonts;
    QString m_customFontError;
    SettingsFollower m_changedFollower;
};
