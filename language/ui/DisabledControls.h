#pragma once
// Disabling the controls of a page while work runs, and restoring exactly
// those that were enabled before.
//
// A "panel" is a plain container (a QWidget, QFrame or non-checkable QGroupBox
// of exactly that class, or any widget with the property "panel" set true):
// it is searched rather than switched itself by DisableChildren/RestoreChildren.
#include <QList>
#include <QPointer>
#include <QWidget>

bool IsPanel(const QWidget* w);

// Disables every enabled control below the container (through panels) and
// appends it to the list.
void DisableChildren(QWidget* container, QList<QPointer<QWidget>>& list);
// Enables the controls below the container that are in the list; clears the
// list afterwards when freeList is set.
void RestoreChildren(QWidget* container, QList<QPointer<QWidget>>& list, bool freeList);
// Every child but the exception is disabled (or enabled), panels included and
// searched; the exception is neither switched nor searched.
void DisableAllExcept(QWidget* container, QWidget* except);
void EnableAllExcept(QWidget* container, QWidget* except);
