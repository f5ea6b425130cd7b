// The stand-in lobby server in this process, joined to the client's lobby code without a
// transport: what the client sends the server reaches it as from the client's DPID, and what
// the server sends the client waits until DeliverToClient hands it on as the lobby
// connection's poll does (the lobby's handler first, then every screen on the stack when the
// handler took it).
#pragma once

#include "LobbyAccounts.h"
#include "LobbyScenario.h"
#include "LobbyServer.h"
#include "ScratchFolder.h"

#include "gui/MenuScreen.h"
#include "lobby/LobbyCipher.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "net/NetDPlay.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

class CLobbyServerBridge : public CLobbySendStandIn {
public:
    // The server with the scenario (its ladder lines name users added before); the client's
    // sends go to it from now on.
    // The server's files (adverts, arena textures) are those of the folder when one is given.
    void Start(const std::string& scenario, DPID dpidClient, const char* pszFilesFolder = nullptr)
    {
        m_dpidClient = dpidClient;
        ASSERT_NO_FATAL_FAILURE(OpenAccounts());
        std::string error;
        LobbyServerOptions options;
        if (pszFilesFolder) options.filesFolder = pszFilesFolder;
        ASSERT_TRUE(ReadLobbyScenario(scenario, &options.scenario, &error)) << error;
        m_Server.Configure(options);
        m_Server.m_Log = [this](const std::string& line) { m_Log += line + "\n"; };
        m_Server.m_Sent = [this](DPID to, const std::vector<uint8_t>& m) {
            if (to == m_dpidClient) m_ToClient.push_back(m);
        };
        SetLobbySendStandIn(this);
        AcquireLobbyCipher();
    }
    ~CLobbyServerBridge() override { SetLobbySendStandIn(nullptr); }
    // A user of the server's accounts, its password the name and "-pw".
    void AddUser(const std::string& name)
    {
        ASSERT_NO_FATAL_FAILURE(OpenAccounts());
        std::string error;
        ASSERT_TRUE(m_Accounts.AddUser(name, name + "-pw", &error, 1)) << error;
    }
    // The client logs on as the user and takes the server's welcome into its model.
    void LogOn(const std::string& name)
    {
        const std::vector<uint8_t> logon = BuildLobbyLogon(int32_t(m_dpidClient), name.c_str(), (name + "-pw").c_str(), 990);
        std::vector<uint8_t> wrapped(kEncryptedLobbyBufferSize);
        ASSERT_TRUE(BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), 4242));
        m_Server.HandleMessage(m_dpidClient, wrapped.data(), GetEncryptedLobbyMessageSize(wrapped.data()));
        DeliverToClient();
        ASSERT_TRUE(g_LobbyModel.IsLoggedOn()) << m_Log;
    }
    // Another user logs on at his own DPID (what the server sends him is not kept).
    void LogOnOther(DPID dpid, const std::string& name)
    {
        const std::vector<uint8_t> logon = BuildLobbyLogon(int32_t(dpid), name.c_str(), (name + "-pw").c_str(), 990);
        std::vector<uint8_t> wrapped(kEncryptedLobbyBufferSize);
        ASSERT_TRUE(BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), 4242));
        m_Server.HandleMessage(dpid, wrapped.data(), GetEncryptedLobbyMessageSize(wrapped.data()));
    }
    // Every message the client took since the last call, in order.
    std::vector<std::vector<uint8_t>> DeliverToClient()
    {
        std::vector<std::vector<uint8_t>> taken;
        while (!m_ToClient.empty()) {
            std::vector<uint8_t> m = m_ToClient.front();
            m_ToClient.pop_front();
            if (!HandleLobbyMessage(&g_LobbyDPlay, m.data(), m.size(), kLobbyServerDpid, m_dpidClient)) continue;
            taken.push_back(m);
            OfferLobbyMessageToScreens(m.data(), m.size(), kLobbyServerDpid, m_dpidClient, false);
        }
        return taken;
    }
    bool Send(DPID from, DPID to, DWORD, const void* pData, DWORD cbData) override
    {
        m_Sent.emplace_back(static_cast<const uint8_t*>(pData), static_cast<const uint8_t*>(pData) + cbData);
        if (to == DPID(kLobbyServerDpid)) m_Server.HandleMessage(from, static_cast<const uint8_t*>(pData), cbData);
        return true;
    }

    void OpenAccounts()
    {
        if (m_bOpen) return;
        std::string error;
        ASSERT_TRUE(m_Accounts.Open((m_Folder / "lobby.db").string(), &error)) << error;
        m_bOpen = true;
    }

    ScratchFolder m_Folder{"kv-lobbybridge"};
    bool m_bOpen = false;
    CLobbyAccounts m_Accounts;
    CLobbyServer m_Server{&m_Accounts};
    DPID m_dpidClient = 0;
    std::deque<std::vector<uint8_t>> m_ToClient;
    // What the client sent, in order.
    std::vector<std::vector<uint8_t>> m_Sent;
    std::string m_Log;
};
