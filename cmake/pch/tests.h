// The widgets' headers, the network classes the test servers use, GoogleTest and Qt Test.
#pragma once

#include "gui.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
