/*
 * MainText looks a MainPhrase number up in the table built in MainPhrases.cpp; the numbers have
 * gaps.
 */
#pragma once
// The main window's numbered texts.
#include <QString>

enum MainPhrase {
    mpChooseBaseFolder = 3,
    mpChooseSecondFolder = 4,
    mpAutoSelectionRuns = 17,
    mpFindDuplicates = 28,
    mpFindSimilarFiles = 29,
    mpFindSimilarNames = 41,
    mpFindSameNames = 42,
    mpFindSimilarImages = 43,
};

QString MainText(int number);
