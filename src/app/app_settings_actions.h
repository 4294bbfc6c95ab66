#pragma once

#include "features/settings/settings_root_actions.h"

#include <QtCore/QPointer>

class QuillmereAppState;

// The root's side of the settings pages: each call goes to the root while it lives.
class AppSettingsActions final : public SettingsRootActions {
    Q_OBJECT

public:
    explicit AppSettingsActions(QuillmereAppState *root);

    QCoro::Task<std::optional<QString>> exportData() override;
    QCoro::Task<std::optional<int>> importData() override;
    QCoro::Task<> restoreArchived(Todo todo) override;
    QCoro::Task<> deleteArchived(Todo todo) override;

private:
    QPointer<QuillmereAppState> m_root;
};
